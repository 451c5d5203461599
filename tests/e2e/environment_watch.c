// Preloaded into the program (LD_PRELOAD) by environment_test.cpp: writes one
// line per thread started ("thread"), per change of the environment
// ("setenv NAME", "unsetenv NAME", "putenv NAME=VALUE", "clearenv") and per
// variable the program's own code reads ("getenv NAME": not the libraries'),
// in the order they happen, to the file SHORTSTROKE_ENV_LOG names. Plain C,
// so that it brings no second C++ runtime into the program.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdint.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int log_fd = -1;

__attribute__((constructor)) static void open_log(void) {
    const char* path = getenv("SHORTSTROKE_ENV_LOG");
    if (path != NULL) log_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// One write per line: lines from two threads never interleave.
static void note(const char* what, const char* name) {
    if (log_fd < 0) return;
    char line[512];
    int n = snprintf(line, sizeof line, "%s%s%s\n", what, name != NULL ? " " : "", name != NULL ? name : "");
    if (n < 0) return;
    if ((size_t)n >= sizeof line) n = sizeof line - 1, line[n - 1] = '\n';
    if (write(log_fd, line, (size_t)n) < 0) log_fd = -1;
}

// Whether `address` lies in the program's own file, the first object loaded.
struct place {
    uintptr_t address;
    int inside;
};
static int in_first_object(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    struct place* p = data;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* h = &info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + h->p_vaddr;
        if (h->p_type == PT_LOAD && p->address >= start && p->address < start + h->p_memsz) p->inside = 1;
    }
    return 1;  // the first object only
}
static int from_the_program(const void* caller) {
    struct place p = {(uintptr_t)caller, 0};
    dl_iterate_phdr(in_first_object, &p);
    return p.inside;
}

char* getenv(const char* name) {
    char* (*real)(const char*) = dlsym(RTLD_NEXT, "getenv");
    if (log_fd >= 0 && from_the_program(__builtin_return_address(0))) note("getenv", name);
    return real(name);
}

char* secure_getenv(const char* name) {
    char* (*real)(const char*) = dlsym(RTLD_NEXT, "secure_getenv");
    if (log_fd >= 0 && from_the_program(__builtin_return_address(0))) note("getenv", name);
    return real(name);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) = dlsym(RTLD_NEXT, "pthread_create");
    note("thread", NULL);
    return real(thread, attr, start, arg);
}

int setenv(const char* name, const char* value, int overwrite) {
    int (*real)(const char*, const char*, int) = dlsym(RTLD_NEXT, "setenv");
    note("setenv", name);
    return real(name, value, overwrite);
}

int unsetenv(const char* name) {
    int (*real)(const char*) = dlsym(RTLD_NEXT, "unsetenv");
    note("unsetenv", name);
    return real(name);
}

int putenv(char* assignment) {
    int (*real)(char*) = dlsym(RTLD_NEXT, "putenv");
    note("putenv", assignment);
    return real(assignment);
}

int clearenv(void) {
    int (*real)(void) = dlsym(RTLD_NEXT, "clearenv");
    note("clearenv", NULL);
    return real();
}
