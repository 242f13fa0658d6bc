/* The least a durable table write can cost: the durable steps hypso takes, and nothing
 * else. Writes SIZE bytes to a new file beside NAME, flushes it, renames it over NAME and
 * flushes the directory.
 *   hypso_floor NAME SIZE */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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
    const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size || fsync(fd) != 0 || close(fd) != 0 ||
        rename(temp, name) != 0) {
        unlink(temp);
        return 1;
    }
    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) {
        return 1;
    }
    free(text);
    return 0;
}
