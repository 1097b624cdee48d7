// tkmedium: lays out an installation medium for the setup from a product folder and a folder of
// companion files.
//   tkmedium [-9|-0] [--encrypt] --setup SETUP.EXE --product DIR --companions DIR OUT
// OUT receives SETUP.EXE, the archive setup.tk and the seven companion files stamped with
// SETUP.EXE's exact last-write time. The medium is built in a folder beside OUT and renamed to OUT
// only once the setup's engine has read the archive back; any failure leaves no OUT behind.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/tkmedium/medium_check.h"
#include "tools/tkmedium/medium_platform.h"
#include "tools/tkmedium/product_rules.h"
#include "tools/tkmedium/zip_writer.h"
#include "unzip/engine.h"

namespace {
// The exit status tells a script whether the command line was wrong (64) or the work itself failed
// (1); success is 0.
const int EXIT_FAILED = 1, EXIT_USAGE = 64;
const char archiveName[] = "setup.tk";
const char setupName[] = "SETUP.EXE";

int Usage()
{
    fprintf(stderr, "usage: tkmedium [-9|-0] [--encrypt] --setup SETUP.EXE --product DIR --companions DIR OUT\n");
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
    // fread returns 0 both at the end of the file and on a read error, so the loop alone cannot
    // tell them apart; ferror decides afterwards.
    while (ok && (got = fread(buffer.data(), 1, buffer.size(), in)) > 0)
        ok = fwrite(buffer.data(), 1, got, out) == got;
    ok = ok && !ferror(in);
    // Closing flushes the last buffered bytes, so a full disk may show only here. It also has to
    // come before the stamp, since a later write would change the file's time again.
    if (fclose(out) != 0)
        ok = false;
    fclose(in);
    if (!ok) {
        error = "cannot copy " + from + " to " + to + ": " + strerror(errno);
        return false;
    }
    WriteStamp written;
    // The stamp is read back because a file system may keep times more coarsely than the source's
    // and round the value without reporting failure.
    if (!SetWriteStamp(to, stamp) || !GetWriteStamp(to, written) || written.value != stamp.value) {
        error = "cannot give " + to + " the time of SETUP.EXE exactly";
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

// Everything inside the folder that will become the medium.
bool BuildMedium(const std::string &folder, const std::string &setupExe, const std::vector<std::string> &companions,
                 std::vector<ArchiveEntry> &entries, const ArchiveSettings &settings, std::string &error)
{
    // Read once and used for every stamped copy, so they all agree with each other.
    WriteStamp setupStamp;
    if (!GetWriteStamp(setupExe, setupStamp)) {
        error = "cannot read the time of " + setupExe;
        return false;
    }
    if (!CopyStamped(setupExe, JoinPath(folder, setupName), setupStamp, error))
        return false;
    std::string archive = JoinPath(folder, archiveName);
    // Also fills in each entry's CRC, method and compressed size, which main prints at the end.
    if (!WriteArchive(archive, entries, settings, error))
        return false;
    if (!CheckArchive(archive, entries, error))
        return false;
    // The companion files carry SETUP.EXE's last-write time to the unit; the setup refuses any other.
    for (size_t row = 0; row < companions.size(); ++row)
        if (!CopyStamped(companions[row], JoinPath(folder, companionNames[row]), setupStamp, error))
            return false;
    return true;
}
}  // namespace

int main(int argc, char **argv)
{
    ArchiveSettings settings;
    bool encrypt = false;
    const char *setupExe = nullptr, *product = nullptr, *companionFolder = nullptr, *out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // Takes the next argument as the option's value and advances i, so the loop does not see
        // it again. At the end of the line it gives null, which leads to the usage text.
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
        } else if (arg[0] == '-' || out) {
            // An unknown option, or a second OUT.
            return Usage();
        } else {
            out = arg;
        }
    }
    if (!setupExe || !product || !companionFolder || !out)
        return Usage();

    if (encrypt) {
        settings.password = DefaultPassword();
        // A null password makes WriteArchive leave the entries plain, so going on would produce an
        // unencrypted archive despite --encrypt.
        if (!settings.password)
            return Fail("--encrypt needs the default password that SETUP.EXE decrypts with, and this build "
                        "has none (configure it with -DTK_DEFAULT_PASSWORD=...)");
    }
    std::string error;
    WriteStamp stamp;
    // Only an early test that the time can be read; BuildMedium reads the stamp it uses.
    if (IsFolder(setupExe) || !GetWriteStamp(setupExe, stamp))
        return Fail(std::string("no setup program at ") + setupExe);
    std::vector<ArchiveEntry> entries;
    if (!ReadProduct(product, entries, error))
        return Fail(error);
    std::vector<std::string> companions;
    if (!ReadCompanions(companionFolder, companions, error))
        return Fail(error);
    // Only a stored archive's size is known beforehand: one 10-byte file with a 5-letter name
    // takes 22 + 30 + 46 + 2 * 5 + 10 = 118 bytes, or 130 encrypted. Deflated archives meet the
    // same limit while being written.
    if (settings.level == 0 && StoredArchiveSize(entries, encrypt) > ARCHIVE_SIZE_LIMIT)
        return Fail("the archive would reach 4 GiB, more than the setup's archive format can hold");
    if (PathExists(out))
        return Fail(std::string(out) + " already exists; give a folder that does not exist yet");

    std::string building;
    if (!MakeFolderBeside(out, building, error))
        return Fail("cannot create a folder beside " + std::string(out) + ": " + error);
    // The rename is tried only after a complete build; if either step fails, the partial folder is
    // removed.
    if (!BuildMedium(building, setupExe, companions, entries, settings, error) ||
        !RenameFolder(building, out, error)) {
        RemoveFlatFolder(building);
        return Fail(error);
    }

    uint64_t bytesIn = 0, bytesOut = 0;
    for (const ArchiveEntry &entry : entries) {
        printf("  %-40s %14s -> %14s\n", entry.storedName.c_str(), Grouped(entry.size).c_str(),
               Grouped(entry.compressedSize).c_str());
        // The compressed size includes the 12-byte encryption header, so a stored 100-byte file
        // counts as 112 when encrypted. ZIP headers are not counted.
        bytesIn += entry.size;
        bytesOut += entry.compressedSize;
    }
    // Names the requested setting; empty files and those that Deflate does not shrink are stored
    // even under "deflated".
    const char *method = settings.level == 0 ? "stored" : settings.level == 9 ? "deflated, level 9" : "deflated";
    printf("%s: %zu files, %s bytes in, %s bytes out (%s%s), tested by the setup's engine\n", archiveName,
           entries.size(), Grouped(bytesIn).c_str(), Grouped(bytesOut).c_str(), method,
           encrypt ? ", encrypted" : "");
    printf("medium: %s (SETUP.EXE, %s and 7 companion files)\n", out, archiveName);
    return 0;
}
