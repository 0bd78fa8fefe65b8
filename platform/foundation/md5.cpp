#include "platform/foundation/md5.h"

#include "platform/foundation/exception.h"

#include <openssl/evp.h>

namespace platform {

namespace {

// The digest's implementation, looked up once for the process (a lookup per call costs more
// than digesting a short address).
const EVP_MD* md5Algorithm() {
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return algorithm;
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const EVP_MD* algorithm = md5Algorithm();
    if (!algorithm ||
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, algorithm, nullptr) != 1)
        throw Exception("error", "md5 unavailable");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

}  // namespace platform
