/* The least a durable `fix` can cost: the durable steps permatool takes, and nothing else.
 * Opens the directory and FILE in it, locks FILE and an older FILE.bak, reads the image,
 * writes the backup copy and the new file beside it, each given FILE's owner and bits and
 * flushed; locks the copy, renames it to FILE.bak and flushes the directory, so the
 * original is on disk under FILE.bak before FILE changes; renames the new file to FILE,
 * flushes the directory again and prints one report line. FILE is in the current directory.
 *   fix_floor FILE */
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kImageBytes = 909 };
static const int kOpenFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

/* A new file beside FILE, left open as permatool leaves it; the copy stays locked. */
static int WriteNew(int dir, const char* name, const unsigned char* bytes,
                    const struct stat* like) {
    const int fd = openat(dir, name, O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0600);
    const int ok = fd >= 0 && write(fd, bytes, kImageBytes) == kImageBytes &&
                   fchown(fd, like->st_uid, like->st_gid) == 0 &&
                   fchmod(fd, like->st_mode & 07777) == 0 && fsync(fd) == 0;
    return ok ? fd : -1;
}

int main(int argc, char* argv[]) {
    if (argc != 2) {
        fprintf(stderr, "usage: fix_floor FILE\n");
        return 2;
    }
    const char* file = argv[1];
    char backup[4096], copy[4096], fresh[4096];
    snprintf(backup, sizeof backup, "%s.bak", file);
    snprintf(copy, sizeof copy, "%s.c%ld.tmp", file, (long)getpid());
    snprintf(fresh, sizeof fresh, "%s.n%ld.tmp", file, (long)getpid());

    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int lock = dir < 0 ? -1 : openat(dir, file, O_RDWR | kOpenFlags);
    struct stat like;
    if (lock < 0 || fstat(lock, &like) != 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        return 2;
    }
    const int older = openat(dir, backup, O_RDONLY | kOpenFlags);
    unsigned char image[kImageBytes + 1];  // one more, as permatool reads to see a longer file
    if ((older >= 0 && flock(older, LOCK_EX | LOCK_NB) != 0) ||
        read(lock, image, sizeof image) != kImageBytes) {
        return 2;
    }
    unsigned char fixed[kImageBytes];
    for (int i = 0; i < kImageBytes; ++i) {
        fixed[i] = image[i];
    }
    fixed[kImageBytes - 1] ^= 1;
    const int kept = WriteNew(dir, copy, image, &like);
    const int made = kept < 0 ? -1 : WriteNew(dir, fresh, fixed, &like);
    if (made < 0 || flock(kept, LOCK_EX | LOCK_NB) != 0) {
        return 2;
    }
    if (renameat(dir, copy, dir, backup) != 0 || fsync(dir) != 0 ||
        renameat(dir, fresh, dir, file) != 0 || fsync(dir) != 0 || close(made) != 0) {
        return 4;
    }
    printf("%s: checksum set to 0 (was 1); original kept as %s\n", file, backup);
    return fflush(stdout) == 0 ? 0 : 3;
}
