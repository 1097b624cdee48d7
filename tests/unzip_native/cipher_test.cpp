// The traditional cipher on key records of the caller's, as the engine and tkmedium use it, against
// the fixture's cipher written out independently of the engine's.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unzip_native/engine_fixture.h"
#include "unzip/cipher.h"

namespace {
const char *const passwords[] = {"", "p", "secret password", "\xe4\xf6\xfc\xdf high bytes"};

// What the fixture's Encrypt puts in front of the data: 11 header bytes and the check byte.
const unsigned char CHECK = 0x5A;
std::string Plain(const std::string &data)
{
    return "0123456789A" + std::string(1, static_cast<char>(CHECK)) + data;
}

std::string Data()
{
    std::string data;
    for (int i = 0; i < 3000; ++i)
        data += static_cast<char>(i * 7 + (i >> 8));
    return data;
}

unsigned char *Bytes(std::string &s)
{
    return reinterpret_cast<unsigned char *>(&s[0]);
}
}  // namespace

TEST(Cipher, EncryptsAsThePublishedCipherAndDecryptsBack)
{
    for (const char *password : passwords) {
        SCOPED_TRACE(password);
        std::string expected = Encrypt(Data(), password, CHECK);
        CipherKeys keys;
        InitKeys(&keys, password);
        std::string ours = Plain(Data());
        EXPECT_EQ(static_cast<unsigned char>(ours[0] ^ expected[0]), KeyStreamByte(&keys))
            << "the first key-stream byte";
        EncryptBuffer(&keys, Bytes(ours), static_cast<uint32_t>(ours.size()));
        EXPECT_EQ(ours, expected);
        InitKeys(&keys, password);
        DecryptBuffer(&keys, Bytes(ours), static_cast<uint32_t>(ours.size()));
        EXPECT_EQ(ours, Plain(Data()));
    }
}

// Two records in turn, a few bytes each: each decrypts as it would alone, so that one record's use
// (tkmedium encrypting while the engine checks, say) never disturbs another's.
TEST(Cipher, KeyRecordsAreIndependent)
{
    std::string first = Encrypt(Data(), passwords[2], CHECK), second = Encrypt(Data(), passwords[3], CHECK);
    CipherKeys a, b;
    InitKeys(&a, passwords[2]);
    InitKeys(&b, passwords[3]);
    const uint32_t piece = 7;
    for (size_t at = 0; at < first.size(); at += piece) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(piece, first.size() - at));
        DecryptBuffer(&a, Bytes(first) + at, n);
        DecryptBuffer(&b, Bytes(second) + at, n);
    }
    EXPECT_EQ(first, Plain(Data()));
    EXPECT_EQ(second, Plain(Data()));
}
