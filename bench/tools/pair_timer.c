/* Times two commands in turn, A B A B ..., each as a whole process, after one untimed run
 * of each, and prints the median wall time of each and the median and spread of the ratios
 * A/B pair by pair, so a drift in the machine's speed cancels out. With --restore, FROM is
 * copied over TO before every run, untimed, for a command that changes its own input.
 * A command that fails stops the measurement.
 *   pair_timer RUNS [--restore FROM TO] -- A [ARG ...] -- B [ARG ...] */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxRuns = 1000, kCopyBytes = 1 << 16 };

static double NowSeconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int Restore(const char* from, const char* to) {
    static char buffer[kCopyBytes];
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ssize_t got = 0;
    int ok = in >= 0 && out >= 0;
    while (ok && (got = read(in, buffer, sizeof buffer)) > 0) {
        ok = write(out, buffer, (size_t)got) == got;
    }
    ok = ok && got == 0;
    if (in >= 0) {
        close(in);
    }
    return (out < 0 || close(out) == 0) && ok;
}

/* Wall seconds of one run of argv with its output thrown away; negative when it failed. */
static double Run(char* const argv[]) {
    const double start = NowSeconds();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return -1;
    }
    const double seconds = NowSeconds() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

static int Ascending(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double Median(double* values, int count) {
    qsort(values, (size_t)count, sizeof *values, Ascending);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? atoi(argv[1]) : 0;
    int at = 2;
    const char* from = NULL;
    const char* to = NULL;
    if (at + 2 < argc && strcmp(argv[at], "--restore") == 0) {
        from = argv[at + 1];
        to = argv[at + 2];
        at += 3;
    }
    if (runs < 1 || runs > kMaxRuns || at >= argc || strcmp(argv[at], "--") != 0) {
        fprintf(stderr, "usage: pair_timer RUNS [--restore FROM TO] -- A ... -- B ...\n");
        return 2;
    }
    char** a = &argv[at + 1];
    char** b = NULL;
    for (int i = at + 1; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            b = &argv[i + 1];
            break;
        }
    }
    if (b == NULL || b[0] == NULL || a[0] == NULL) {
        fprintf(stderr, "pair_timer: two commands are needed\n");
        return 2;
    }
    static double timesA[kMaxRuns], timesB[kMaxRuns], ratios[kMaxRuns];
    for (int i = -1; i < runs; ++i) {
        char** const order[2] = {a, b};
        double seconds[2];
        for (int k = 0; k < 2; ++k) {
            if (from != NULL && !Restore(from, to)) {
                fprintf(stderr, "pair_timer: cannot copy %s to %s\n", from, to);
                return 1;
            }
            seconds[k] = Run(order[k]);
            if (seconds[k] < 0) {
                fprintf(stderr, "pair_timer: %s failed\n", order[k][0]);
                return 1;
            }
        }
        if (i >= 0) {
            timesA[i] = seconds[0];
            timesB[i] = seconds[1];
            ratios[i] = seconds[0] / seconds[1];
        }
    }
    const double medianA = Median(timesA, runs), medianB = Median(timesB, runs);
    const double medianRatio = Median(ratios, runs); /* sorts ratios */
    printf("%d pairs: A %.3f ms, B %.3f ms (medians); A/B %.2f (min %.2f, max %.2f)\n", runs,
           medianA * 1e3, medianB * 1e3, medianRatio, ratios[0], ratios[runs - 1]);
    return 0;
}
