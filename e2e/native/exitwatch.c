/* What a daemon's checks cannot see from outside: how long its hack takes to end after the
 * daemon's signal, and with what status. Named in the daemon's programs: line in front of the
 * hack, it runs the hack as its child (same arguments, environment, descriptors and process
 * group), passes SIGTERM, SIGINT and SIGHUP on to it at once, and when the hack has ended exits
 * as the hack did. It adds one line to LOG when the hack has started and one when it has ended:
 *
 *   start PID AT                       AT: wall-clock milliseconds
 *   end PID AT SIGNAL MS exit CODE     SIGNAL: the first signal passed on (0: none), MS: from
 *   end PID AT SIGNAL MS signal N      it to the hack's end (-1 without one)
 *
 *   exitwatch LOG PROGRAM [ARG...] */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t child = 0;
static volatile sig_atomic_t first_signal = 0;
static struct timespec signalled;

static void on_signal(int sig) {
    int saved = errno;
    if (!first_signal) {
        clock_gettime(CLOCK_MONOTONIC, &signalled);
        first_signal = sig;
    }
    if (child > 0) kill((pid_t)child, sig);
    errno = saved;
}

static long long wall_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static void log_line(const char* log, const char* line) {
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, line, strlen(line)) < 0) {
        /* nothing to be done: the checks see the line missing */
    }
    close(fd);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: exitwatch LOG PROGRAM [ARG...]\n");
        return 2;
    }
    const char* log = argv[1];
    /* Blocked until the child's pid is known, so a signal that comes early is not lost. */
    sigset_t close_signals, old;
    sigemptyset(&close_signals);
    sigaddset(&close_signals, SIGTERM);
    sigaddset(&close_signals, SIGINT);
    sigaddset(&close_signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &close_signals, &old);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);
    sigaction(SIGHUP, &sa, NULL);

    pid_t pid = fork();
    if (pid < 0) {
        perror("exitwatch: fork");
        return 2;
    }
    if (pid == 0) {
        /* The hack gets the dispositions and mask the daemon gave us. */
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        sigprocmask(SIG_SETMASK, &old, NULL);
        execvp(argv[2], argv + 2);
        fprintf(stderr, "exitwatch: %s: %s\n", argv[2], strerror(errno));
        _exit(127);
    }
    child = pid;
    char line[160];
    snprintf(line, sizeof line, "start %d %lld\n", (int)pid, wall_ms());
    log_line(log, line);
    sigprocmask(SIG_SETMASK, &old, NULL);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    struct timespec ended;
    clock_gettime(CLOCK_MONOTONIC, &ended);
    long long ms = -1;
    if (first_signal)
        ms = (ended.tv_sec - signalled.tv_sec) * 1000LL +
             (ended.tv_nsec - signalled.tv_nsec) / 1000000;
    if (WIFEXITED(status))
        snprintf(line, sizeof line, "end %d %lld %d %lld exit %d\n", (int)pid, wall_ms(),
                 (int)first_signal, ms, WEXITSTATUS(status));
    else
        snprintf(line, sizeof line, "end %d %lld %d %lld signal %d\n", (int)pid, wall_ms(),
                 (int)first_signal, ms, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    log_line(log, line);

    if (WIFEXITED(status)) return WEXITSTATUS(status);
    /* Ended by a signal: so do we, for the daemon to see the same. */
    signal(WTERMSIG(status), SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &close_signals, NULL);
    raise(WTERMSIG(status));
    return 128 + WTERMSIG(status);
}
