#include "text/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vor {

namespace {

std::string Quoted(const std::string& fileName) { return "\"" + fileName + "\""; }

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& fileName, int err) {
    throw EVorFileError(what + " " + Quoted(fileName) + ": " + std::strerror(err));
}

// The file that writing to `fileName` should replace: a symbolic link is
// followed to the file it names, so that the link itself stays a link.
std::filesystem::path ResolveWriteTarget(const std::string& fileName) {
    namespace fs = std::filesystem;
    fs::path p(fileName);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (ec || !fs::is_symlink(st)) return p;
        fs::path next = fs::read_symlink(p, ec);
        if (ec) ThrowFileError("Cannot follow the link", fileName, ec.value());
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    ThrowFileError("Cannot follow the link", fileName, ELOOP);
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

// --- TVorEditFiler ----------------------------------------------------------------------

TVorEditFiler::TVorEditFiler() : lineBreak_("\r\n"), lineBreakKind_(0) { buffer_.reserve(kInitialBufferSize); }

void TVorEditFiler::SetLineBreakStyle(int32_t kind) {
    lineBreakKind_ = kind;
    std::string_view text = "\r\n";
    if (kind == kLineBreakCr) text = "\r";
    if (kind == kLineBreakLf) text = "\n";
    lineBreak_.clear();
    lineBreak_.append(text);
}

// --- TVorEditFileReader ---------------------------------------------------------------

TVorEditFileReader::TVorEditFileReader(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowFileError("Cannot open file", fileName, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        ThrowFileError("Cannot open file", fileName, err);
    }
    // The size is only a hint: the file may change, and special files
    // report none. Read until the end.
    if (st.st_size > 0) buffer_.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ThrowFileError("Cannot read file", fileName, err);
        }
        if (got == 0) break;
        buffer_.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    size_ = static_cast<int64_t>(buffer_.size());
}

std::string TVorEditFileReader::ReadLine() {
    if (Eof()) return std::string();
    const size_t start = static_cast<size_t>(position_);
    size_t end = buffer_.find_first_of("\r\n", start);
    if (end == std::string::npos) end = buffer_.size();
    std::string line = buffer_.substr(start, end - start);
    size_t next = end;
    if (end < buffer_.size()) {
        if (buffer_[end] == '\r' && end + 1 < buffer_.size() && buffer_[end + 1] == '\n') {
            lineBreakKind_ = kLineBreakCrLf;
            next = end + 2;
        } else {
            lineBreakKind_ = buffer_[end] == '\r' ? kLineBreakCr : kLineBreakLf;
            next = end + 1;
        }
    }
    position_ = static_cast<int64_t>(next);
    return line;
}

// --- TVorEditFileWriter ---------------------------------------------------------------

TVorEditFileWriter::TVorEditFileWriter(const std::string& fileName) {
    namespace fs = std::filesystem;
    const fs::path target = ResolveWriteTarget(fileName);
    target_ = target.string();

    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) ThrowFileError("Cannot create file", fileName, EISDIR);
    // Renaming would replace even a file that the user may not write; refuse
    // as writing in place would.
    if (exists && ::access(target_.c_str(), W_OK) != 0) ThrowFileError("Cannot create file", fileName, errno);

    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::string tempLeaf = ".";
    tempLeaf += target.filename().string();
    tempLeaf += ".vor-save-XXXXXX";
    std::string pattern = (dir / tempLeaf).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) ThrowFileError("Cannot create file", fileName, errno);
    tempName_ = pattern;

    // The new file takes the old one's permissions (and group and owner where
    // allowed); a new target gets the usual permissions for new files.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (exists) {
        // Only possible for some callers; a file then owned by the caller is
        // acceptable, so the result is not checked.
        [[maybe_unused]] const int ignored = ::fchown(fd_, st.st_uid, st.st_gid);
    }
    if (::fchmod(fd_, mode) != 0) {
        const int err = errno;
        Discard();
        ThrowFileError("Cannot create file", fileName, err);
    }
}

TVorEditFileWriter::~TVorEditFileWriter() {
    if (!committed_) Discard();
}

void TVorEditFileWriter::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempName_.empty()) {
        ::unlink(tempName_.c_str());
        tempName_.clear();
    }
}

void TVorEditFileWriter::WriteLine(std::string_view text) {
    const size_t need = text.size() + lineBreak_.size();
    if (buffer_.size() + need > buffer_.capacity()) {
        Flush();
        if (need > buffer_.capacity()) {
            size_t size = std::max<size_t>(buffer_.capacity(), kInitialBufferSize);
            while (size < need) size *= 2;
            buffer_.reserve(size);
        }
    }
    buffer_.append(text);
    buffer_.append(lineBreak_);
}

void TVorEditFileWriter::Flush() {
    if (buffer_.empty()) return;
    WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void TVorEditFileWriter::WriteAll(const char* data, size_t size) {
    if (fd_ < 0) throw EVorFileError("Cannot write file " + Quoted(target_) + ": already closed");
    while (size > 0) {
        const ssize_t put = ::write(fd_, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Cannot write file", target_, errno);
        }
        data += put;
        size -= static_cast<size_t>(put);
    }
}

void TVorEditFileWriter::Commit() {
    if (committed_) return;
    Flush();
    if (::fsync(fd_) != 0) ThrowFileError("Cannot write file", target_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowFileError("Cannot write file", target_, errno);
    if (::rename(tempName_.c_str(), target_.c_str()) != 0) ThrowFileError("Cannot replace file", target_, errno);
    tempName_.clear();
    committed_ = true;
}

}  // namespace vor
