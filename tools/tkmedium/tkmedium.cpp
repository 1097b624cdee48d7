// tkmedium: lays out an installation medium for the setup from a product folder and a folder of
// companion files, or checks a medium as the setup will.
//   tkmedium [-9|-0] [--encrypt] [--sign "COMMAND {}"] --setup SETUP.EXE --product DIR --companions DIR OUT
//   tkmedium --check MEDIUM
//   tkmedium --help
// OUT receives SETUP.EXE (signed by COMMAND when --sign is given), the archive setup.tk and the
// seven companion files stamped with SETUP.EXE's exact last-write time. The medium is built in a
// folder beside OUT and renamed to OUT only once the setup's engine has read the archive back; any
// failure leaves no OUT behind. Every line of output begins with a word that says what it is.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/product.h"
#include "tools/tkmedium/medium_check.h"
#include "tools/tkmedium/medium_platform.h"
#include "tools/tkmedium/pe_image.h"
#include "tools/tkmedium/product_rules.h"
#include "tools/tkmedium/zip_writer.h"
#include "unzip/unzip.h"

namespace {
const int EXIT_FAILED = 1, EXIT_USAGE = 64;
// Files above this size report their progress in percent as they are packed.
const uint64_t PERCENT_ABOVE_BYTES = 64ull << 20;

const char usageText[] =
    "usage: tkmedium [-9|-0] [--encrypt] [--sign \"COMMAND {}\"] --setup SETUP.EXE --product DIR\n"
    "                --companions DIR OUT\n"
    "       tkmedium --check MEDIUM\n"
    "       tkmedium --help\n"
    "Lays out the installation medium OUT (a folder that must not exist yet): SETUP.EXE, setup.tk with\n"
    "every file of the product folder, and the seven companion files at SETUP.EXE's exact time.\n"
    "  -9, -0          deflate at level 9 (the smallest archive), or store every entry\n"
    "  --encrypt       encrypt every entry under the build's default password\n"
    "  --sign COMMAND  run COMMAND on the medium's SETUP.EXE, {} standing for its path (e.g.\n"
    "                  \"osslsigncode sign -certs c.pem -key k.pem -in {} -out {}.signed && mv {}.signed {}\"),\n"
    "                  before the companion files are stamped with its time\n"
    "  --check MEDIUM  verify a medium as SETUP.EXE will: one line per fault, exit 0 when none\n";

int Usage()
{
    fputs(usageText, stderr);
    return EXIT_USAGE;
}

// Hands back the exit status so that main can report and leave in one statement. It cleans nothing
// up, so a building folder must be removed before the call.
int Fail(const std::string &reason)
{
    fprintf(stderr, "tkmedium: %s\n", reason.c_str());
    return EXIT_FAILED;
}

// Copies a file byte for byte and gives the copy the stamp.
bool CopyStamped(const std::string &from, const std::string &to, const WriteStamp &stamp, std::string &error)
{
    FILE *in = fopen(from.c_str(), "rb");
    if (!in) {
        error = "cannot open " + from + ": " + strerror(errno);
        return false;
    }
    FILE *out = fopen(to.c_str(), "wb");
    if (!out) {
        error = "cannot create " + to + ": " + strerror(errno);
        fclose(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    size_t got;
    while (ok && (got = fread(buffer.data(), 1, buffer.size(), in)) > 0)
        ok = fwrite(buffer.data(), 1, got, out) == got;
    ok = ok && !ferror(in);
    if (fclose(out) != 0)
        ok = false;
    fclose(in);
    if (!ok) {
        error = "cannot copy " + from + " to " + to + ": " + strerror(errno);
        return false;
    }
    WriteStamp written;
    if (!SetWriteStamp(to, stamp) || !GetWriteStamp(to, written) || written.value != stamp.value) {
        error = "cannot give " + to + " the time of " + SETUP_PROGRAM_NAME + " exactly";
        return false;
    }
    return true;
}

// Puts a comma wherever the number of digits still to come is a multiple of three: 1234567 gets
// one before the 2 (six left) and the 5 (three left), giving 1,234,567. The test i > 0 keeps 123
// from becoming ",123".
std::string Grouped(uint64_t value)
{
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// A line per file as it starts, and for a large file one at each tenth of it: the pieces read
// are of any size, so the tenth last shown is kept.
void ShowProgress(const ArchiveEntry &entry, uint64_t done, bool again)
{
    static uint64_t tenthShown;
    if (done == 0) {
        tenthShown = 0;
        printf(again ? "packing: %s again, stored: Deflate does not shrink it\n" : "packing: %s, %s bytes\n",
               entry.storedName.c_str(), Grouped(entry.size).c_str());
    } else if (entry.size > PERCENT_ABOVE_BYTES && done * 10 / entry.size > tenthShown) {
        tenthShown = done * 10 / entry.size;
        printf("packing: %s %u%%\n", entry.storedName.c_str(), static_cast<unsigned>(tenthShown * 10));
    } else {
        return;
    }
    fflush(stdout);
}

// Everything inside the folder that will become the medium.
bool BuildMedium(const std::string &folder, const std::string &setupExe, const char *signCommand,
                 const std::vector<std::string> &companions, std::vector<ArchiveEntry> &entries,
                 const ArchiveSettings &settings, std::string &error)
{
    WriteStamp setupStamp;
    if (!GetWriteStamp(setupExe, setupStamp)) {
        error = "cannot read the time of " + setupExe;
        return false;
    }
    std::string setupCopy = JoinPath(folder, SETUP_PROGRAM_NAME);
    if (!CopyStamped(setupExe, setupCopy, setupStamp, error))
        return false;
    // Signing writes the file and so changes its time: the companion files get the signed copy's.
    if (signCommand) {
        if (!RunSignCommand(signCommand, setupCopy, error))
            return false;
        std::string fault = SetupFileFault(setupCopy);
        if (!fault.empty()) {
            error = std::string("the signed ") + SETUP_PROGRAM_NAME + " " + fault;
            return false;
        }
        if (!GetWriteStamp(setupCopy, setupStamp)) {
            error = "cannot read the time of the signed " + setupCopy;
            return false;
        }
        printf("signed: %s by %s\n", SETUP_PROGRAM_NAME, signCommand);
        fflush(stdout);
    }
    std::string archive = JoinPath(folder, ARCHIVE_FILE_NAME);
    if (!WriteArchive(archive, entries, settings, error))
        return false;
    if (!CheckArchive(archive, entries, error))
        return false;
    // The companion files carry SETUP.EXE's last-write time to the unit; the setup refuses any other.
    for (size_t row = 0; row < companions.size(); ++row)
        if (!CopyStamped(companions[row], JoinPath(folder, COMPANION_NAMES[row]), setupStamp, error))
            return false;
    // A signer that is still at work would leave the companion files behind its time.
    WriteStamp now;
    if (!GetWriteStamp(setupCopy, now) || now.value != setupStamp.value) {
        error = std::string(SETUP_PROGRAM_NAME) + " changed after the companion files were stamped with its time";
        return false;
    }
    return true;
}

int CheckMedium(const char *medium)
{
    std::vector<std::string> faults = MediumFaults(medium);
    for (const std::string &fault : faults)
        printf("fault: %s\n", fault.c_str());
    if (faults.empty())
        printf("check: %s is a medium the setup accepts\n", medium);
    else
        printf("check: %s has %zu fault%s; the setup would refuse it\n", medium, faults.size(),
               faults.size() == 1 ? "" : "s");
    return faults.empty() ? 0 : EXIT_FAILED;
}
}  // namespace

int main(int argc, char **argv)
{
    ArchiveSettings settings;
    bool encrypt = false;
    const char *setupExe = nullptr, *product = nullptr, *companionFolder = nullptr, *out = nullptr;
    const char *signCommand = nullptr;
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(usageText, stdout);
        return 0;
    }
    if (argc == 3 && !strcmp(argv[1], "--check"))
        return CheckMedium(argv[2]);
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        if (!strcmp(arg, "-9")) {
            settings.level = 9;
        } else if (!strcmp(arg, "-0")) {
            settings.level = 0;
        } else if (!strcmp(arg, "--encrypt")) {
            encrypt = true;
        } else if (!strcmp(arg, "--setup")) {
            if (!(setupExe = value()))
                return Usage();
        } else if (!strcmp(arg, "--product")) {
            if (!(product = value()))
                return Usage();
        } else if (!strcmp(arg, "--companions")) {
            if (!(companionFolder = value()))
                return Usage();
        } else if (!strcmp(arg, "--sign")) {
            if (!(signCommand = value()))
                return Usage();
            if (!strstr(signCommand, "{}")) {
                fprintf(stderr, "tkmedium: --sign needs {} in its command, where the path of %s goes\n",
                        SETUP_PROGRAM_NAME);
                return EXIT_USAGE;
            }
        } else if (arg[0] == '-' || out) {
            return Usage();
        } else {
            out = arg;
        }
    }
    if (!setupExe || !product || !companionFolder || !out)
        return Usage();

    if (encrypt) {
        settings.password = DefaultPassword();
        if (!settings.password)
            return Fail(std::string("--encrypt needs the default password that ") + SETUP_PROGRAM_NAME +
                        " decrypts with, and this build has none (configure it with -DTK_DEFAULT_PASSWORD=...)");
    }
    std::string error;
    WriteStamp stamp;
    if (IsFolder(setupExe) || !GetWriteStamp(setupExe, stamp))
        return Fail(std::string("no setup program at ") + setupExe);
    std::string setupFault = SetupFileFault(setupExe);
    if (!setupFault.empty())
        return Fail(std::string("the setup program ") + setupExe + " " + setupFault);
    std::vector<ArchiveEntry> entries;
    if (!ReadProduct(product, entries, error))
        return Fail(error);
    std::vector<std::string> companions;
    if (!ReadCompanions(companionFolder, companions, error))
        return Fail(error);
    if (settings.level == 0 && StoredArchiveSize(entries, encrypt) > ARCHIVE_SIZE_LIMIT)
        return Fail("the archive would reach 4 GiB, more than the setup's archive format can hold");
    if (PathExists(out))
        return Fail(std::string(out) + " already exists; give a folder that does not exist yet");

    std::string building;
    if (!MakeFolderBeside(out, building, error))
        return Fail("cannot create a folder beside " + std::string(out) + ": " + error);
    settings.progress = ShowProgress;
    if (!BuildMedium(building, setupExe, signCommand, companions, entries, settings, error) ||
        !RenameFolder(building, out, error)) {
        RemoveFlatFolder(building);
        return Fail(error);
    }

    uint64_t bytesIn = 0, bytesOut = 0;
    for (const ArchiveEntry &entry : entries) {
        printf("packed: %-40s %14s -> %14s\n", entry.storedName.c_str(), Grouped(entry.size).c_str(),
               Grouped(entry.compressedSize).c_str());
        bytesIn += entry.size;
        bytesOut += entry.compressedSize;
    }
    const char *method = settings.level == 0 ? "stored" : settings.level == 9 ? "deflated, level 9" : "deflated";
    printf("%s: %zu files, %s bytes in, %s bytes out (%s%s), tested by the setup's engine\n", ARCHIVE_FILE_NAME,
           entries.size(), Grouped(bytesIn).c_str(), Grouped(bytesOut).c_str(), method,
           encrypt ? ", encrypted" : "");
    printf("medium: %s (%s, %s and %d companion files)\n", out, SETUP_PROGRAM_NAME, ARCHIVE_FILE_NAME,
           static_cast<int>(COMPANION_COUNT));
    return 0;
}
