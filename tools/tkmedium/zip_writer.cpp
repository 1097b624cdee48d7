// The setup archive's writer: two passes over each product file (its CRC, which the encryption
// header's check byte needs before any data is written, then the data), and the sizes patched into
// the local header afterwards, so that no entry needs a data descriptor.
#include "tools/tkmedium/zip_writer.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <memory>
#include <random>

#include "tools/tkmedium/file_positions.h"
#include "unzip/cipher.h"
#include "unzip/crc32.h"
#include "unzip/zip_format.h"

namespace {

const size_t CHUNK_BYTES = 1 << 16;
const uint32_t ATTRIBUTE_ARCHIVE = 0x20;

struct FileCloser {
    void operator()(FILE *file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool Truncate(FILE *file, uint64_t size)
{
#ifdef _WIN32
    return _chsize_s(_fileno(file), static_cast<__int64>(size)) == 0;
#else
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
#endif
}

// The archive as it is written: counts its bytes and refuses to grow past the format's limit.
struct Output {
    FILE *file;
    uint64_t position;
    std::string *error;

    bool Write(const void *data, size_t count)
    {
        if (position + count > ARCHIVE_SIZE_LIMIT) {
            *error = "the archive would reach 4 GiB, more than the setup's archive format can hold";
            return false;
        }
        if (count && fwrite(data, 1, count, file) != count) {
            *error = "cannot write the archive: " + std::string(strerror(errno));
            return false;
        }
        position += count;
        return true;
    }
};

// The record's bytes followed by the stored name.
std::string WithName(const unsigned char *record, size_t size, const ArchiveEntry &entry)
{
    return std::string(reinterpret_cast<const char *>(record), size) + entry.storedName;
}

// The fields from the version needed to the name's length, which both headers hold in one layout;
// at is where the version needed lies in either. No extra field and no comment: those stay 0.
void PutEntryFields(unsigned char *at, const ArchiveEntry &entry, uint16_t flags)
{
    unsigned char *h = at - ZIP_LOCAL_VERSION_NEEDED;  // the fields at their local-header offsets
    ZipPut16(h + ZIP_LOCAL_VERSION_NEEDED, ZIP_VERSION_20);
    ZipPut16(h + ZIP_LOCAL_FLAGS, flags);
    ZipPut16(h + ZIP_LOCAL_METHOD, entry.method);
    ZipPut16(h + ZIP_LOCAL_TIME, entry.dosTime);
    ZipPut16(h + ZIP_LOCAL_DATE, entry.dosDate);
    ZipPut32(h + ZIP_LOCAL_CRC, entry.crc);
    ZipPut32(h + ZIP_LOCAL_COMPRESSED_SIZE, static_cast<uint32_t>(entry.compressedSize));
    ZipPut32(h + ZIP_LOCAL_SIZE, static_cast<uint32_t>(entry.size));
    ZipPut16(h + ZIP_LOCAL_NAME_LENGTH, static_cast<uint32_t>(entry.storedName.size()));
}

std::string LocalHeader(const ArchiveEntry &entry, uint16_t flags)
{
    unsigned char h[ZIP_LOCAL_HEADER_SIZE] = {};
    ZipPut32(h, ZIP_SIGNATURE_LOCAL);
    PutEntryFields(h + ZIP_LOCAL_VERSION_NEEDED, entry, flags);
    return WithName(h, sizeof h, entry);
}

std::string CentralRecord(const ArchiveEntry &entry, uint16_t flags)
{
    unsigned char h[ZIP_CENTRAL_HEADER_SIZE] = {};
    ZipPut32(h, ZIP_SIGNATURE_CENTRAL);
    ZipPut16(h + ZIP_CENTRAL_VERSION_MADE, ZIP_VERSION_20);  // made by: MS-DOS (FAT) attributes, version 2.0
    PutEntryFields(h + ZIP_CENTRAL_VERSION_NEEDED, entry, flags);
    ZipPut32(h + ZIP_CENTRAL_EXTERNAL_ATTRIBUTES, ATTRIBUTE_ARCHIVE);
    ZipPut32(h + ZIP_CENTRAL_LOCAL_OFFSET, entry.headerOffset);
    return WithName(h, sizeof h, entry);
}

// Writes the entry's data after its header; the compressed size counts the encryption header.
bool WriteData(Output &out, FILE *source, ArchiveEntry &entry, const ArchiveSettings &settings, bool again,
               std::string &error)
{
    if (settings.progress)
        settings.progress(entry, 0, again);
    uint64_t start = out.position;
    CipherKeys keys;
    if (settings.password) {
        InitKeys(&keys, settings.password);
        unsigned char header[ZIP_ENCRYPTION_HEADER_SIZE];
        std::random_device random;
        for (size_t i = 0; i + 1 < sizeof header; ++i)
            header[i] = static_cast<unsigned char>(random());
        // The check byte that the engine compares: the high byte of the CRC.
        header[sizeof header - 1] = static_cast<unsigned char>(entry.crc >> 24);
        EncryptBuffer(&keys, header, sizeof header);
        if (!out.Write(header, sizeof header))
            return false;
    }
    std::vector<unsigned char> input(CHUNK_BYTES), output(CHUNK_BYTES);
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    bool deflating = entry.method == ZIP_METHOD_DEFLATED;
    // Raw Deflate (negative window bits): the ZIP entry holds no zlib header.
    if (deflating && deflateInit2(&stream, settings.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "zlib cannot start";
        return false;
    }
    bool ok = true;
    uint64_t read = 0;
    for (bool end = false; ok && !end;) {
        size_t got = fread(input.data(), 1, input.size(), source);
        if (ferror(source)) {
            error = "cannot read " + entry.sourcePath + ": " + strerror(errno);
            ok = false;
            break;
        }
        read += got;
        end = got < input.size();
        if (settings.progress && got)
            settings.progress(entry, read, again);
        if (!deflating) {
            if (settings.password)
                EncryptBuffer(&keys, input.data(), static_cast<uint32_t>(got));
            ok = out.Write(input.data(), got);
            continue;
        }
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(got);
        int flush = end ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            deflate(&stream, flush);
            size_t produced = output.size() - stream.avail_out;
            if (settings.password)
                EncryptBuffer(&keys, output.data(), static_cast<uint32_t>(produced));
            ok = out.Write(output.data(), produced);
        } while (ok && stream.avail_out == 0);
    }
    if (deflating)
        deflateEnd(&stream);
    if (ok && read != entry.size) {
        error = entry.sourcePath + " changed while the archive was written";
        ok = false;
    }
    entry.compressedSize = out.position - start;
    return ok;
}

}  // namespace

bool FileCrc(const std::string &path, uint32_t &crc, std::string &error)
{
    File file(fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    std::vector<unsigned char> buffer(CHUNK_BYTES);
    uint32_t register_ = 0xFFFFFFFFu;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        register_ = UpdateCrc(register_, buffer.data(), got);
    if (ferror(file.get())) {
        error = "cannot read " + path + ": " + strerror(errno);
        return false;
    }
    crc = ~register_;
    return true;
}

uint64_t StoredArchiveSize(const std::vector<ArchiveEntry> &entries, bool encrypted)
{
    uint64_t total = ZIP_END_RECORD_SIZE;
    for (const ArchiveEntry &entry : entries)
        total += ZIP_LOCAL_HEADER_SIZE + ZIP_CENTRAL_HEADER_SIZE + 2 * entry.storedName.size() + entry.size +
                 (encrypted ? ZIP_ENCRYPTION_HEADER_SIZE : 0);
    return total;
}

bool WriteArchive(const std::string &path, std::vector<ArchiveEntry> &entries, const ArchiveSettings &settings,
                  std::string &error)
{
    File file(fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot create " + path + ": " + strerror(errno);
        return false;
    }
    Output out = {file.get(), 0, &error};
    // zip -9 sets the "maximum compression" option too.
    uint16_t flags = (settings.password ? ZIP_FLAG_ENCRYPTED : 0) | (settings.level == 9 ? ZIP_FLAG_MAXIMUM : 0);
    for (ArchiveEntry &entry : entries) {
        if (!FileCrc(entry.sourcePath, entry.crc, error))
            return false;
        File source(fopen(entry.sourcePath.c_str(), "rb"));
        if (!source) {
            error = "cannot open " + entry.sourcePath + ": " + strerror(errno);
            return false;
        }
        // Empty files are stored, as every zip tool does: Deflate would add two bytes.
        entry.method = settings.level == 0 || entry.size == 0 ? ZIP_METHOD_STORED : ZIP_METHOD_DEFLATED;
        entry.headerOffset = static_cast<uint32_t>(out.position);
        std::string header = LocalHeader(entry, flags);
        if (!out.Write(header.data(), header.size()) || !WriteData(out, source.get(), entry, settings, false, error))
            return false;
        uint64_t overhead = settings.password ? ZIP_ENCRYPTION_HEADER_SIZE : 0;
        if (entry.method == ZIP_METHOD_DEFLATED && entry.compressedSize - overhead >= entry.size) {
            // Data that Deflate does not shrink is stored instead, over the deflated bytes.
            entry.method = ZIP_METHOD_STORED;
            out.position = entry.headerOffset + header.size();
            if (!SeekFile(file.get(), out.position) || !SeekFile(source.get(), 0) ||
                !WriteData(out, source.get(), entry, settings, true, error))
                return false;
        }
        // The method and compressed size are final now: write the local header again.
        header = LocalHeader(entry, flags);
        if (!SeekFile(file.get(), entry.headerOffset) || fwrite(header.data(), 1, header.size(), file.get()) != header.size() ||
            !SeekFile(file.get(), out.position)) {
            error = "cannot write the archive: " + std::string(strerror(errno));
            return false;
        }
    }
    uint64_t centralStart = out.position;
    for (const ArchiveEntry &entry : entries) {
        std::string record = CentralRecord(entry, flags);
        if (!out.Write(record.data(), record.size()))
            return false;
    }
    unsigned char end[ZIP_END_RECORD_SIZE] = {};  // one disk, no comment
    ZipPut32(end, ZIP_SIGNATURE_END);
    ZipPut16(end + ZIP_END_DISK_ENTRIES, static_cast<uint32_t>(entries.size()));
    ZipPut16(end + ZIP_END_ENTRIES, static_cast<uint32_t>(entries.size()));
    ZipPut32(end + ZIP_END_DIRECTORY_SIZE, static_cast<uint32_t>(out.position - centralStart));
    ZipPut32(end + ZIP_END_DIRECTORY_OFFSET, static_cast<uint32_t>(centralStart));
    if (!out.Write(end, sizeof end))
        return false;
    // A stored entry written over a deflated one may have left bytes behind the end record.
    if (fflush(file.get()) != 0 || !Truncate(file.get(), out.position)) {
        error = "cannot write the archive: " + std::string(strerror(errno));
        return false;
    }
    return true;
}
