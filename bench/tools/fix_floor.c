/* The least a durable `fix` can cost: the durable steps permatool takes, and nothing else.
 * Locks FILE, reads its image, writes the backup copy and the new file beside it, each
 * flushed; keeps an older FILE.bak under a hard link; renames the copy to FILE.bak and the
 * new file to FILE; flushes the directory; drops the link and prints one report line.
 * FILE is in the current directory.
 *   fix_floor FILE */
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

enum { kImageBytes = 909 };

static int WriteNew(const char* name, const unsigned char* bytes) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const int ok = fd >= 0 && write(fd, bytes, kImageBytes) == kImageBytes && fsync(fd) == 0;
    return fd >= 0 && close(fd) == 0 && ok;
}

int main(int argc, char* argv[]) {
    if (argc != 2) {
        fprintf(stderr, "usage: fix_floor FILE\n");
        return 2;
    }
    const char* file = argv[1];
    char backup[4096], copy[4096], fresh[4096], kept[4096];
    snprintf(backup, sizeof backup, "%s.bak", file);
    snprintf(copy, sizeof copy, "%s.c%ld", file, (long)getpid());
    snprintf(fresh, sizeof fresh, "%s.n%ld", file, (long)getpid());
    snprintf(kept, sizeof kept, "%s.k%ld", file, (long)getpid());

    const int lock = open(file, O_RDONLY | O_CLOEXEC);
    unsigned char image[kImageBytes];
    if (lock < 0 || flock(lock, LOCK_EX) != 0 || read(lock, image, kImageBytes) != kImageBytes) {
        return 2;
    }
    unsigned char fixed[kImageBytes];
    for (int i = 0; i < kImageBytes; ++i) {
        fixed[i] = image[i];
    }
    fixed[kImageBytes - 1] ^= 1;
    if (!WriteNew(copy, image) || !WriteNew(fresh, fixed)) {
        return 2;
    }
    const int older = link(backup, kept) == 0;
    if (rename(copy, backup) != 0 || rename(fresh, file) != 0) {
        return 4;
    }
    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) {
        return 2;
    }
    if (older) {
        unlink(kept);
    }
    printf("%s: checksum set to 0 (was 1); original kept as %s\n", file, backup);
    close(lock);
    return fflush(stdout) == 0 ? 0 : 3;
}
