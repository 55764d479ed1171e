// A scoped limit on the size of files this process writes: writes past it fail as on a full disk.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &fOld);
        // Without this the write past the limit would end the test program.
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = fOld;
        limited.rlim_cur = bytes;
        fActive = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Active() const { return fActive; }

private:
    rlimit fOld;
    void (*fOldHandler)(int);
    bool fActive;
};

} // namespace test
