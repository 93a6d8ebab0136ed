/* Fault injector, loaded with LD_PRELOAD into one program of a test run.
 *
 * It counts the calls the program makes of the host functions below and can
 * make one of them (or every one from a given call on) fail:
 *
 *   FAULT_PROGRAM=NAME  only a process whose executable has this base name is
 *                       touched (default "tarnwick"); programs it starts are
 *                       left alone, as they load the injector afresh
 *   FAULT_LOG=FILE      at the program's exit, one line "count FUNC N" per
 *                       function; and, as they happen, one line "write PATH"
 *                       per file opened for writing
 *   FAULT_FUNC=FUNC     the function to fail: opendir readdir stat fstatat
 *                       open fopen fgets read posix_spawn fork waitpid tcsetattr
 *                       stdout malloc write rename chmod mkdir realpath
 *                       unlink fsync access readlink fstat ("read" covers
 *                       fread too: the C library's own reads for it cannot
 *                       be interposed;
 *                       "open" covers openat, "opendir" fdopendir, "write"
 *                       any descriptor but standard output and error,
 *                       "rename" renameat and renameat2, "chmod" fchmod and
 *                       fchmodat, "mkdir" mkdirat, "unlink" unlinkat);
 *                       for a DOSBox run's folder also mkdtemp symlink
 *                       (symlink and symlinkat) close fclose (the
 *                       descriptor is closed all the same) remove (remove
 *                       and rmdir) flock, and "write" covers writev
 *   FAULT_CALL=N        its Nth call (from 1) fails
 *   FAULT_ERRNO=E       with this errno value
 *   FAULT_REPEAT=1      every call from the Nth on fails, not only the Nth
 *   FAULT_SIGNAL=S      the Nth call does not fail: the process sends itself
 *                       signal S (a kill, a stop request) just before it
 *   FAULT_PATH=TEXT     only calls about a path holding TEXT are counted and
 *                       failed: opendir, stat, open, fopen by their path;
 *                       fstatat by its name or folder; readdir, read, fstat
 *                       and fgets by the folder or file they were opened from
 *
 * "stdout" counts each output call on standard output (write to fd 1,
 * printf, puts, fputs, fwrite, putchar, fputc, fflush). Standard output is
 * buffered inside the C library, out of reach of interposing, so a fault
 * there replaces fd 1 from that call on: by /dev/full for ENOSPC, by a pipe
 * nobody reads for EPIPE (any other errno is taken as ENOSPC). The call then
 * goes ahead and meets the fault when its data reaches the descriptor.
 *
 * A failed fgets or fread sets the stream's error flag as a real read error
 * does. */
#define _GNU_SOURCE
#include <dirent.h>
#include <signal.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

enum {
    F_OPENDIR, F_READDIR, F_STAT, F_FSTATAT, F_OPEN, F_FOPEN, F_FGETS, F_READ,
    F_POSIX_SPAWN, F_WAITPID, F_TCSETATTR, F_STDOUT, F_MALLOC,
    F_WRITE, F_RENAME, F_CHMOD, F_MKDIR, F_REALPATH, F_UNLINK, F_FSYNC,
    F_MKDTEMP, F_SYMLINK, F_CLOSE, F_FCLOSE, F_REMOVE, F_FLOCK, F_FORK, F_ACCESS, F_READLINK, F_FSTAT,
    F_COUNT
};

static const char* const NAMES[F_COUNT] = {
    "opendir", "readdir", "stat", "fstatat", "open", "fopen", "fgets", "read",
    "posix_spawn", "waitpid", "tcsetattr", "stdout", "malloc",
    "write", "rename", "chmod", "mkdir", "realpath", "unlink", "fsync",
    "mkdtemp", "symlink", "close", "fclose", "remove", "flock", "fork", "access", "readlink", "fstat",
};

static unsigned long counts[F_COUNT];
static int state; /* 0 not read yet, 1 reading, 2 active, 3 inactive */
/* Set once the program's main has returned or it called exit: what runs from
 * then on (the C library's exit handlers, a coverage build's profile writer)
 * is not the program's own work, and is neither counted, failed nor logged. */
static int ended;
static int fault_func = -1;
static unsigned long fault_call;
static int fault_errno;
static int fault_repeat;
static int fault_signal;
static char log_path[4096];
static char fault_path[4096];

/* Folders and descriptors opened from a path that FAULT_PATH picks. */
#define TRACKED 64
static DIR* tracked_dirs[TRACKED];
static unsigned char tracked_fds[4096];

extern void* __libc_malloc(size_t size);

/* The functions replaced here, as the C library has them. */
static int (*real_open)(const char*, int, ...);
static int (*real_close)(int);
static int (*real_fclose)(FILE*);
static size_t (*real_fread)(void*, size_t, size_t, FILE*);
static int (*real_closedir)(DIR*);
static int (*real_posix_spawn)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                               char* const[], char* const[]);
static ssize_t (*real_write)(int, const void*, size_t);
static DIR* (*real_opendir)(const char*);
static struct dirent* (*real_readdir)(DIR*);
static struct dirent64* (*real_readdir64)(DIR*);
static int (*real_stat)(const char*, struct stat*);
static int (*real_stat64)(const char*, struct stat64*);
static int (*real_fstatat)(int, const char*, struct stat*, int);
static int (*real_fstatat64)(int, const char*, struct stat64*, int);
static int (*real_open64)(const char*, int, ...);
static FILE* (*real_fopen)(const char*, const char*);
static FILE* (*real_fopen64)(const char*, const char*);
static char* (*real_fgets)(char*, int, FILE*);
static ssize_t (*real_read)(int, void*, size_t);
static pid_t (*real_waitpid)(pid_t, int*, int);
static int (*real_tcsetattr)(int, int, const struct termios*);
static int (*real_puts)(const char*);
static int (*real_fputs)(const char*, FILE*);
static size_t (*real_fwrite)(const void*, size_t, size_t, FILE*);
static int (*real_putchar)(int);
static int (*real_fputc)(int, FILE*);
static int (*real_fflush)(FILE*);
static int (*real_openat)(int, const char*, int, ...);
static int (*real_openat64)(int, const char*, int, ...);
static DIR* (*real_fdopendir)(int);
static int (*real_rename)(const char*, const char*);
static int (*real_renameat)(int, const char*, int, const char*);
static int (*real_renameat2)(int, const char*, int, const char*, unsigned);
static int (*real_chmod)(const char*, mode_t);
static int (*real_fchmod)(int, mode_t);
static int (*real_fchmodat)(int, const char*, mode_t, int);
static int (*real_mkdir)(const char*, mode_t);
static int (*real_mkdirat)(int, const char*, mode_t);
static char* (*real_realpath)(const char*, char*);
static int (*real_unlink)(const char*);
static int (*real_unlinkat)(int, const char*, int);
static int (*real_fsync)(int);

static char* (*real_mkdtemp)(char*);
static int (*real_symlink)(const char*, const char*);
static int (*real_symlinkat)(const char*, int, const char*);
static int (*real_flock)(int, int);
static pid_t (*real_fork)(void);
static ssize_t (*real_writev)(int, const struct iovec*, int);
static int (*real_remove)(const char*);
static int (*real_rmdir)(const char*);
static int (*real_access)(const char*, int);
static ssize_t (*real_readlink)(const char*, char*, size_t);
static int (*real_fstat)(int, struct stat*);
static int (*real_fstat64)(int, struct stat64*);

static void configure_folder_calls(void) {
    real_mkdtemp = (char*(*)(char*))dlsym(RTLD_NEXT, "mkdtemp");
    real_symlink = (int(*)(const char*, const char*))dlsym(RTLD_NEXT, "symlink");
    real_symlinkat = (int(*)(const char*, int, const char*))dlsym(RTLD_NEXT, "symlinkat");
    real_flock = (int(*)(int, int))dlsym(RTLD_NEXT, "flock");
    real_fork = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
    real_writev = (ssize_t(*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
    real_remove = (int(*)(const char*))dlsym(RTLD_NEXT, "remove");
    real_rmdir = (int(*)(const char*))dlsym(RTLD_NEXT, "rmdir");
    real_access = (int(*)(const char*, int))dlsym(RTLD_NEXT, "access");
    real_readlink = (ssize_t(*)(const char*, char*, size_t))dlsym(RTLD_NEXT, "readlink");
    real_fstat = (int(*)(int, struct stat*))dlsym(RTLD_NEXT, "fstat");
    real_fstat64 = (int(*)(int, struct stat64*))dlsym(RTLD_NEXT, "fstat64");
}

/* Calls made while this runs (dlsym may allocate) are neither counted nor
 * failed. */
static void configure(void) {
    state = 1;
    real_open = (int(*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    real_close = (int(*)(int))dlsym(RTLD_NEXT, "close");
    real_fclose = (int(*)(FILE*))dlsym(RTLD_NEXT, "fclose");
    real_fread = (size_t(*)(void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fread");
    real_closedir = (int(*)(DIR*))dlsym(RTLD_NEXT, "closedir");
    real_posix_spawn = (int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                                char* const[], char* const[]))dlsym(RTLD_NEXT, "posix_spawn");
    real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    real_opendir = (DIR*(*)(const char*))dlsym(RTLD_NEXT, "opendir");
    real_readdir = (struct dirent*(*)(DIR*))dlsym(RTLD_NEXT, "readdir");
    real_readdir64 = (struct dirent64*(*)(DIR*))dlsym(RTLD_NEXT, "readdir64");
    real_stat = (int(*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
    real_stat64 = (int(*)(const char*, struct stat64*))dlsym(RTLD_NEXT, "stat64");
    real_fstatat = (int(*)(int, const char*, struct stat*, int))dlsym(RTLD_NEXT, "fstatat");
    real_fstatat64 = (int(*)(int, const char*, struct stat64*, int))dlsym(RTLD_NEXT, "fstatat64");
    real_open64 = (int(*)(const char*, int, ...))dlsym(RTLD_NEXT, "open64");
    real_fopen = (FILE*(*)(const char*, const char*))dlsym(RTLD_NEXT, "fopen");
    real_fopen64 = (FILE*(*)(const char*, const char*))dlsym(RTLD_NEXT, "fopen64");
    real_fgets = (char*(*)(char*, int, FILE*))dlsym(RTLD_NEXT, "fgets");
    real_read = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    real_waitpid = (pid_t(*)(pid_t, int*, int))dlsym(RTLD_NEXT, "waitpid");
    real_tcsetattr = (int(*)(int, int, const struct termios*))dlsym(RTLD_NEXT, "tcsetattr");
    real_puts = (int(*)(const char*))dlsym(RTLD_NEXT, "puts");
    real_fputs = (int(*)(const char*, FILE*))dlsym(RTLD_NEXT, "fputs");
    real_fwrite = (size_t(*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
    real_putchar = (int(*)(int))dlsym(RTLD_NEXT, "putchar");
    real_fputc = (int(*)(int, FILE*))dlsym(RTLD_NEXT, "fputc");
    real_fflush = (int(*)(FILE*))dlsym(RTLD_NEXT, "fflush");
    real_openat = (int(*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    real_openat64 = (int(*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat64");
    real_fdopendir = (DIR*(*)(int))dlsym(RTLD_NEXT, "fdopendir");
    real_rename = (int(*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    real_renameat = (int(*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    real_renameat2 = (int(*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
    real_chmod = (int(*)(const char*, mode_t))dlsym(RTLD_NEXT, "chmod");
    real_fchmod = (int(*)(int, mode_t))dlsym(RTLD_NEXT, "fchmod");
    real_fchmodat = (int(*)(int, const char*, mode_t, int))dlsym(RTLD_NEXT, "fchmodat");
    real_mkdir = (int(*)(const char*, mode_t))dlsym(RTLD_NEXT, "mkdir");
    real_mkdirat = (int(*)(int, const char*, mode_t))dlsym(RTLD_NEXT, "mkdirat");
    real_realpath = (char*(*)(const char*, char*))dlsym(RTLD_NEXT, "realpath");
    real_unlink = (int(*)(const char*))dlsym(RTLD_NEXT, "unlink");
    real_unlinkat = (int(*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
    real_fsync = (int(*)(int))dlsym(RTLD_NEXT, "fsync");
    configure_folder_calls();
    char exe[4096];
    ssize_t n = real_readlink("/proc/self/exe", exe, sizeof exe - 1);
    const char* want = getenv("FAULT_PROGRAM");
    if (!want || !*want) want = "tarnwick";
    if (n <= 0) {
        state = 3;
        return;
    }
    exe[n] = '\0';
    const char* base = strrchr(exe, '/');
    base = base ? base + 1 : exe;
    if (strcmp(base, want) != 0) {
        state = 3;
        return;
    }
    const char* log = getenv("FAULT_LOG");
    if (log && strlen(log) < sizeof log_path) strcpy(log_path, log);
    const char* path = getenv("FAULT_PATH");
    if (path && strlen(path) < sizeof fault_path) strcpy(fault_path, path);
    const char* func = getenv("FAULT_FUNC");
    for (int i = 0; func && i < F_COUNT; ++i) {
        if (strcmp(func, NAMES[i]) == 0) fault_func = i;
    }
    const char* call = getenv("FAULT_CALL");
    const char* err = getenv("FAULT_ERRNO");
    const char* repeat = getenv("FAULT_REPEAT");
    fault_call = call ? strtoul(call, NULL, 10) : 0;
    fault_errno = err ? atoi(err) : EIO;
    fault_repeat = repeat && *repeat == '1';
    const char* sig = getenv("FAULT_SIGNAL");
    fault_signal = sig ? atoi(sig) : 0;
    state = 2;
}

static void ready(void) {
    if (state == 0) configure();
}

/* True when the call is about a path FAULT_PATH picks (or none is set). */
static int picked(const char* path) { return !fault_path[0] || (path && strstr(path, fault_path)); }
static int picked_dir(DIR* dir) {
    if (!fault_path[0]) return 1;
    for (int i = 0; i < TRACKED; ++i) {
        if (dir && tracked_dirs[i] == dir) return 1;
    }
    return 0;
}
static int picked_fd(int fd) {
    if (!fault_path[0]) return 1;
    return fd >= 0 && fd < (int)sizeof tracked_fds && tracked_fds[fd];
}
static void track_fd(int fd, int on) {
    if (fd >= 0 && fd < (int)sizeof tracked_fds) tracked_fds[fd] = (unsigned char)on;
}
static void track_dir(DIR* dir, int on) {
    for (int i = 0; i < TRACKED; ++i) {
        if (on ? tracked_dirs[i] == NULL : tracked_dirs[i] == dir) {
            tracked_dirs[i] = on ? dir : NULL;
            return;
        }
    }
}

/* Counts a call of `func` when `about` says it concerns the picked path;
 * true when it is to fail (errno is then set). */
static int hit_if(int func, int about) {
    ready();
    if (state != 2 || ended || !about) return 0;
    unsigned long n = ++counts[func];
    if (func != fault_func || fault_call == 0) return 0;
    if (n == fault_call && fault_signal != 0) {
        const int saved = errno;
        kill(getpid(), fault_signal);
        errno = saved;
        return 0;
    }
    if (n == fault_call || (fault_repeat && n > fault_call)) {
        errno = fault_errno;
        return 1;
    }
    return 0;
}


static int hit(int func) { return hit_if(func, 1); }

static void append_log(const char* a, const char* b) {
    if (!log_path[0]) return;
    int fd = real_open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[4200];
    size_t la = strlen(a), lb = strlen(b);
    if (la + lb + 2 > sizeof line) lb = sizeof line - la - 2;
    memcpy(line, a, la);
    memcpy(line + la, b, lb);
    line[la + lb] = '\n';
    if (real_write(fd, line, la + lb + 1) < 0) { /* nothing to do */ }
    real_close(fd);
}

__attribute__((destructor)) static void write_counts(void) {
    if (state != 2 || !log_path[0]) return;
    for (int i = 0; i < F_COUNT; ++i) {
        char head[64];
        snprintf(head, sizeof head, "count %s ", NAMES[i]);
        char num[32];
        snprintf(num, sizeof num, "%lu", counts[i]);
        append_log(head, num);
    }
}

static void note_write_open(const char* path, int writing) {
    if (writing && path && state == 2 && !ended) append_log("write ", path);
}

/* ---- folders and file status ---- */

DIR* opendir(const char* name) {
    int about = picked(name);
    if (hit_if(F_OPENDIR, about)) return NULL;
    DIR* dir = real_opendir(name);
    if (dir && about && fault_path[0]) track_dir(dir, 1);
    return dir;
}

DIR* fdopendir(int fd) {
    int about = picked_fd(fd);
    if (hit_if(F_OPENDIR, about)) return NULL;
    DIR* dir = real_fdopendir(fd);
    if (dir && about && fault_path[0]) track_dir(dir, 1);
    return dir;
}

int closedir(DIR* dir) {
    ready();
    if (fault_path[0]) track_dir(dir, 0);
    return real_closedir(dir);
}

struct dirent* readdir(DIR* dir) {
    if (hit_if(F_READDIR, picked_dir(dir))) return NULL;
    return real_readdir(dir);
}
struct dirent64* readdir64(DIR* dir) {
    if (hit_if(F_READDIR, picked_dir(dir))) return NULL;
    return real_readdir64(dir);
}

int stat(const char* path, struct stat* st) {
    if (hit_if(F_STAT, picked(path))) return -1;
    return real_stat(path, st);
}
int stat64(const char* path, struct stat64* st) {
    if (hit_if(F_STAT, picked(path))) return -1;
    return real_stat64(path, st);
}

int fstatat(int fd, const char* path, struct stat* st, int flags) {
    if (hit_if(F_FSTATAT, picked(path) || picked_fd(fd))) return -1;
    return real_fstatat(fd, path, st, flags);
}
int fstatat64(int fd, const char* path, struct stat64* st, int flags) {
    if (hit_if(F_FSTATAT, picked(path) || picked_fd(fd))) return -1;
    return real_fstatat64(fd, path, st, flags);
}

/* ---- files ---- */

static int open_common(const char* path, int flags, mode_t mode, int large) {
    int about = picked(path);
    if (hit_if(F_OPEN, about)) return -1;
    note_write_open(path, (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)));
    int fd = large ? real_open64(path, flags, mode) : real_open(path, flags, mode);
    if (about && fault_path[0]) track_fd(fd, 1);
    return fd;
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return open_common(path, flags, mode, 0);
}
int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return open_common(path, flags, mode, 1);
}

static int openat_common(int dirfd, const char* path, int flags, mode_t mode, int large) {
    int about = picked(path) || picked_fd(dirfd);
    if (hit_if(F_OPEN, about)) return -1;
    if (path && path[0] == '/') note_write_open(path, (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)));
    int fd = large ? real_openat64(dirfd, path, flags, mode) : real_openat(dirfd, path, flags, mode);
    if (about && fault_path[0]) track_fd(fd, 1);
    return fd;
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return openat_common(dirfd, path, flags, mode, 0);
}
int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return openat_common(dirfd, path, flags, mode, 1);
}

/* ---- changes to folders ---- */

int rename(const char* from, const char* to) {
    if (hit_if(F_RENAME, picked(from) || picked(to))) return -1;
    return real_rename(from, to);
}
int renameat(int fd1, const char* from, int fd2, const char* to) {
    if (hit_if(F_RENAME, picked(from) || picked(to) || picked_fd(fd1))) return -1;
    return real_renameat(fd1, from, fd2, to);
}
int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
    if (hit_if(F_RENAME, picked(from) || picked(to) || picked_fd(fd1))) return -1;
    return real_renameat2(fd1, from, fd2, to, flags);
}
int chmod(const char* path, mode_t mode) {
    if (hit_if(F_CHMOD, picked(path))) return -1;
    return real_chmod(path, mode);
}
int fchmod(int fd, mode_t mode) {
    if (hit_if(F_CHMOD, picked_fd(fd))) return -1;
    return real_fchmod(fd, mode);
}
int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
    if (hit_if(F_CHMOD, picked(path) || picked_fd(dirfd))) return -1;
    return real_fchmodat(dirfd, path, mode, flags);
}
int mkdir(const char* path, mode_t mode) {
    if (hit_if(F_MKDIR, picked(path))) return -1;
    return real_mkdir(path, mode);
}
int mkdirat(int dirfd, const char* path, mode_t mode) {
    if (hit_if(F_MKDIR, picked(path) || picked_fd(dirfd))) return -1;
    return real_mkdirat(dirfd, path, mode);
}
char* realpath(const char* path, char* resolved) {
    if (hit_if(F_REALPATH, picked(path))) return NULL;
    return real_realpath(path, resolved);
}
int unlink(const char* path) {
    if (hit_if(F_UNLINK, picked(path))) return -1;
    return real_unlink(path);
}
int unlinkat(int dirfd, const char* path, int flags) {
    if (hit_if(F_UNLINK, picked(path) || picked_fd(dirfd))) return -1;
    return real_unlinkat(dirfd, path, flags);
}
int access(const char* path, int mode) {
    if (hit_if(F_ACCESS, picked(path))) return -1;
    return real_access(path, mode);
}
ssize_t readlink(const char* path, char* to, size_t size) {
    if (hit_if(F_READLINK, picked(path))) return -1;
    return real_readlink(path, to, size);
}
int fstat(int fd, struct stat* st) {
    if (hit_if(F_FSTAT, picked_fd(fd))) return -1;
    return real_fstat(fd, st);
}
int fstat64(int fd, struct stat64* st) {
    if (hit_if(F_FSTAT, picked_fd(fd))) return -1;
    return real_fstat64(fd, st);
}
int fsync(int fd) {
    if (hit_if(F_FSYNC, picked_fd(fd))) return -1;
    return real_fsync(fd);
}

static int mode_writes(const char* mode) {
    return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'));
}

static FILE* fopen_common(const char* path, const char* mode, int large) {
    int about = picked(path);
    if (hit_if(F_FOPEN, about)) return NULL;
    note_write_open(path, mode_writes(mode));
    FILE* f = large ? real_fopen64(path, mode) : real_fopen(path, mode);
    if (f && about && fault_path[0]) track_fd(fileno(f), 1);
    return f;
}
FILE* fopen(const char* path, const char* mode) { return fopen_common(path, mode, 0); }
FILE* fopen64(const char* path, const char* mode) { return fopen_common(path, mode, 1); }

int close(int fd) {
    int failed = hit_if(F_CLOSE, picked_fd(fd));
    int err = errno;
    if (fault_path[0]) track_fd(fd, 0);
    int r = real_close(fd);
    if (failed) {
        errno = err;
        return -1;
    }
    return r;
}

char* fgets(char* s, int size, FILE* f) {
    if (hit_if(F_FGETS, picked_fd(fileno(f)))) {
        f->_flags |= _IO_ERR_SEEN;
        return NULL;
    }
    return real_fgets(s, size, f);
}

size_t fread(void* p, size_t size, size_t n, FILE* f) {
    if (hit_if(F_READ, picked_fd(fileno(f)))) {
        f->_flags |= _IO_ERR_SEEN;
        return 0;
    }
    return real_fread(p, size, n, f);
}

int fclose(FILE* f) {
    ready();
    int failed = hit_if(F_FCLOSE, picked_fd(fileno(f)));
    int err = errno;
    if (fault_path[0]) track_fd(fileno(f), 0);
    int r = real_fclose(f);
    if (failed) {
        errno = err;
        return EOF;
    }
    return r;
}

ssize_t read(int fd, void* buf, size_t n) {
    if (hit_if(F_READ, picked_fd(fd))) return -1;
    return real_read(fd, buf, n);
}

/* ---- programs ---- */

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    if (hit(F_POSIX_SPAWN)) return errno;
    return real_posix_spawn(pid, path, actions, attr, argv, envp);
}

pid_t fork(void) {
    if (hit(F_FORK)) return -1;
    return real_fork();
}

pid_t waitpid(pid_t pid, int* status, int options) {
    if (hit(F_WAITPID)) return -1;
    return real_waitpid(pid, status, options);
}

int tcsetattr(int fd, int when, const struct termios* t) {
    if (hit(F_TCSETATTR)) return -1;
    return real_tcsetattr(fd, when, t);
}

/* ---- standard output ---- */

static void stdout_fault(void) {
    int err = errno;
    int fd = -1;
    if (err == EPIPE) {
        int p[2];
        if (pipe(p) == 0) {
            close(p[0]);
            fd = p[1];
        }
    } else {
        fd = real_open("/dev/full", O_WRONLY);
    }
    if (fd >= 0) {
        dup2(fd, 1);
        close(fd);
    }
    errno = err;
}

/* Counts an output call on `f`; standard output's may set off the fault. */
static void stdout_call(FILE* f) {
    if ((f == stdout || f == NULL) && hit(F_STDOUT)) stdout_fault();
}

ssize_t write(int fd, const void* buf, size_t n) {
    ready();
    if (fd == 1) stdout_call(stdout);
    else if (fd != 2 && hit_if(F_WRITE, picked_fd(fd))) return -1;
    return real_write(fd, buf, n);
}

int printf(const char* format, ...) {
    stdout_call(stdout);
    va_list ap;
    va_start(ap, format);
    int r = vfprintf(stdout, format, ap);
    va_end(ap);
    return r;
}
int __printf_chk(int flag, const char* format, ...) {
    (void)flag;
    stdout_call(stdout);
    va_list ap;
    va_start(ap, format);
    int r = vfprintf(stdout, format, ap);
    va_end(ap);
    return r;
}
int vprintf(const char* format, va_list ap) {
    stdout_call(stdout);
    return vfprintf(stdout, format, ap);
}
int puts(const char* s) {
    ready();
    stdout_call(stdout);
    return real_puts(s);
}
int fputs(const char* s, FILE* f) {
    ready();
    if (f == stdout) stdout_call(f);
    return real_fputs(s, f);
}
size_t fwrite(const void* p, size_t size, size_t n, FILE* f) {
    ready();
    if (f == stdout) stdout_call(f);
    return real_fwrite(p, size, n, f);
}
int putchar(int c) {
    ready();
    stdout_call(stdout);
    return real_putchar(c);
}
int fputc(int c, FILE* f) {
    ready();
    if (f == stdout) stdout_call(f);
    return real_fputc(c, f);
}
int fflush(FILE* f) {
    ready();
    if (f == stdout || f == NULL) stdout_call(f);
    return real_fflush(f);
}

/* ---- a DOSBox run's folder ---- */

char* mkdtemp(char* templ) {
    if (hit_if(F_MKDTEMP, picked(templ))) return NULL;
    return real_mkdtemp(templ);
}

int symlink(const char* target, const char* path) {
    if (hit_if(F_SYMLINK, picked(path))) return -1;
    return real_symlink(target, path);
}

int flock(int fd, int op) {
    if (hit_if(F_FLOCK, picked_fd(fd))) return -1;
    return real_flock(fd, op);
}

int symlinkat(const char* target, int dirfd, const char* path) {
    if (hit_if(F_SYMLINK, picked(path) || picked_fd(dirfd))) return -1;
    return real_symlinkat(target, dirfd, path);
}

ssize_t writev(int fd, const struct iovec* iov, int n) {
    ready();
    if (fd > 2 && hit_if(F_WRITE, picked_fd(fd))) return -1;
    return real_writev(fd, iov, n);
}

int remove(const char* path) {
    if (hit_if(F_REMOVE, picked(path))) return -1;
    return real_remove(path);
}
int rmdir(const char* path) {
    if (hit_if(F_REMOVE, picked(path))) return -1;
    return real_rmdir(path);
}

/* ---- the program's end ---- */

typedef int (*main_function)(int, char**, char**);
static main_function program_main;

static int watched_main(int argc, char** argv, char** envp) {
    int code = program_main(argc, argv, envp);
    ended = 1;
    return code;
}

/* Every dynamically linked program starts here; main is wrapped to see it return. */
int __libc_start_main(main_function main_fn, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void* stack_end) {
    ready();
    int (*real_start)(main_function, int, char**, void (*)(void), void (*)(void), void (*)(void), void*) =
        (int (*)(main_function, int, char**, void (*)(void), void (*)(void), void (*)(void), void*))dlsym(
            RTLD_NEXT, "__libc_start_main");
    program_main = main_fn;
    return real_start(watched_main, argc, argv, init, fini, rtld_fini, stack_end);
}

void exit(int code) {
    ended = 1;
    void (*real_exit)(int) = (void (*)(int))dlsym(RTLD_NEXT, "exit");
    real_exit(code);
    __builtin_unreachable();
}

/* ---- memory ---- */

void* malloc(size_t size) {
    if (hit(F_MALLOC)) return NULL;
    return __libc_malloc(size);
}
