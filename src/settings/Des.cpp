/*
 * Runs single DES on one 8-byte block through Nettle's des_ctx. Both public functions go through
 * crypt, which builds a fresh key schedule on each call and returns nothing when des_set_key
 * rejects the key.
 */
#include "settings/Des.h"

#include <nettle/des.h>

namespace orvento::settings {

namespace {

enum class Direction { Encrypt, Decrypt };

std::optional<DesBlock> crypt(const DesKey& key, const DesBlock& block, Direction direction) {
    des_ctx context{};
    // The schedule is filled even for a weak key; only the result tells.
    if (des_set_key(&context, key.data()) == 0) return std::nullopt;
    // out.size() is 8, the DES block length, so exactly one block is processed.
    DesBlock out{};
    if (direction == Direction::Encrypt)
        des_encrypt(&context, out.size(), out.data(), block.data());
    else
        des_decrypt(&context, out.size(), out.data(), block.data());
    return out;
}

}  // namespace

std::optional<DesBlock> desEncrypt(const DesKey& key, const DesBlock& block) {
    return crypt(key, block, Direction::Encrypt);
}

std::optional<DesBlock> desDecrypt(const DesKey& key, const DesBlock& block) {
    return crypt(key, block, Direction::Decrypt);
}

}  // namespace orvento::settings
