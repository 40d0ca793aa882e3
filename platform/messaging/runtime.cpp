/*
 * Builds per-user runtime paths and checks socket peers: RuntimeFilePath calls RuntimeFolder on
 * every use, so the folder is made and its owner and mode rechecked each time, then appends the
 * escaped or hashed name from SafeFileName.
 */
#include "platform/messaging/runtime.h"

#include <nettle/base16.h>
#include <nettle/sha2.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/messaging/messaging.h"

namespace platform {

// Stops escaping as soon as the result passes 48 characters. Example: "a b" gives "a%20b", a space
// being byte 0x20 (high nibble 2, low nibble 0).
std::string SafeFileName(const std::string& name) {
    constexpr std::size_t kMaxLength = 48;
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        if (out.size() > kMaxLength) break;
    }
    // An empty name, or 17 or more escaped bytes (51 characters), goes on to the hash; 16 escaped
    // bytes (48 characters) still stay readable.
    if (!out.empty() && out.size() <= kMaxLength) return out;
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_ctx sha;
    sha256_init(&sha);
    sha256_update(&sha, name.size(), reinterpret_cast<const std::uint8_t*>(name.data()));
    sha256_digest(&sha, sizeof digest, digest);
    // '~' and the first 16 bytes in lower-case hex.
    constexpr std::size_t kHashedBytes = 16;
    // 33 characters, all '~' at first; the encoder overwrites every one after the first.
    std::string hashed(1 + BASE16_ENCODE_LENGTH(kHashedBytes), '~');
    base16_encode_update(hashed.data() + 1, kHashedBytes, digest);
    return hashed;
}

std::string RuntimeFolder() {
    std::string folder;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // An unset or relative XDG_RUNTIME_DIR falls back to /tmp, with the effective uid in the name.
    if (xdg != nullptr && xdg[0] == '/') {
        folder = xdg;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (folder != "/") folder += '/';
        folder += "talvex-fennimo";
    } else {
        folder = "/tmp/talvex-fennimo-" + std::to_string(geteuid());
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // The folder holds the sockets that accept commands for this user's
    // programs: it must be a real folder (no symlink), ours, and closed to
    // everybody else; otherwise somebody else could listen or connect there.
    struct stat st {};
    // lstat does not follow a symlink, so a link to a folder fails S_ISDIR.
    if (lstat(folder.c_str(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) return {};
    return folder + '/';
}

std::string RuntimeFilePath(const std::string& name, const std::string& suffix) {
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder + SafeFileName(name) + suffix;
}

bool PeerIsSameUser(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // A short credential length counts as another user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == geteuid();
}

}  // namespace platform
