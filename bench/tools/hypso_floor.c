/* The least a durable table write can cost: the durable steps hypso takes, and nothing
 * else. Opens the directory and NAME in it, writes SIZE bytes to a new file beside NAME,
 * gives it NAME's owner and bits, flushes it, renames it over NAME and flushes the
 * directory. NAME exists, as it does when hypso replaces its table.
 *   hypso_floor NAME SIZE */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const int kOpenFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

int main(int argc, char* argv[]) {
    if (argc != 3) {
        fprintf(stderr, "usage: hypso_floor NAME SIZE\n");
        return 2;
    }
    const char* name = argv[1];
    const size_t size = strtoul(argv[2], NULL, 10);
    char* text = malloc(size);
    char temp[4096];
    if (text == NULL || snprintf(temp, sizeof temp, "%s.%ld.tmp", name, (long)getpid()) <= 0) {
        return 1;
    }
    memset(text, '7', size);
    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int old = dir < 0 ? -1 : openat(dir, name, O_WRONLY | kOpenFlags);
    struct stat like;
    if (old < 0 || fstat(old, &like) != 0) {
        return 1;
    }
    const int fd = openat(dir, temp, O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0600);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size ||
        fchown(fd, like.st_uid, like.st_gid) != 0 || fchmod(fd, like.st_mode & 07777) != 0 ||
        fsync(fd) != 0 || renameat(dir, temp, dir, name) != 0) {
        unlinkat(dir, temp, 0);
        return 1;
    }
    if (fsync(dir) != 0 || close(fd) != 0 || close(old) != 0 || close(dir) != 0) {
        return 1;
    }
    free(text);
    return 0;
}
