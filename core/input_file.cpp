/*
 * Reads a regular file into memory under a size limit and reports failures as a problem kind with
 * a phrase. The path is opened once, and both the type check and the reads go through that
 * descriptor, so they concern the same file even if the path is replaced meanwhile. Each refusal
 * is built as a fresh result, so it carries none of the bytes read before it.
 */
#include "core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

InputFile Refused(InputProblem problem, std::string reason) {
    InputFile file;
    file.problem = problem;
    file.reason = std::move(reason);
    return file;
}

InputFile FromErrno(int error) {
    if (error == ENOENT || error == ENOTDIR) {
        return Refused(InputProblem::Missing, "it does not exist");
    }
    if (error == EISDIR) {
        return Refused(InputProblem::Folder, "it is a folder");
    }
    return Refused(InputProblem::Unreadable, std::strerror(error));
}

// Closes the descriptor on every path out.
struct Descriptor {
    // Negative when open failed; the destructor then has nothing to close.
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

} // namespace

InputFile ReadInputFile(const std::string& path, std::size_t limit, OverLimit over) {
    Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        // errno is passed on as an argument here, before the descriptor's destructor calls close,
        // which may change it.
        return FromErrno(errno);
    }
    struct stat status {};
    if (fstat(file.fd, &status) != 0) {
        return FromErrno(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return Refused(InputProblem::Folder, "it is a folder");
    }
    if (!S_ISREG(status.st_mode)) {
        return Refused(InputProblem::NotRegular,
                       "it is not a regular file (a FIFO, a device or a socket)");
    }
    InputFile result;
    char chunk[4096];
    for (;;) {
        // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
        const std::size_t room = limit + 1 - result.bytes.size();
        // With a limit of 5000 the first read asks for at most 4096 bytes; if it gets them, the
        // next asks for at most 905.
        const ssize_t got = read(file.fd, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return FromErrno(errno);
        }
        // At least one byte was asked for, so 0 means the end of the file.
        if (got == 0) {
            return result;
        }
        result.bytes.append(chunk, static_cast<std::size_t>(got));
        if (result.bytes.size() > limit) {
            if (over == OverLimit::KeepFirst) {
                result.bytes.resize(limit);
                return result;
            }
            return Refused(InputProblem::TooLarge,
                           "it is larger than " + std::to_string(limit) + " bytes");
        }
    }
}
