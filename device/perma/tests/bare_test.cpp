/*
 * Runs the cases that TEST registers and reports their failed checks over printf. Registrar links
 * each TestCase into a list during static initialization; RunAll walks it, clearing gFailed before
 * a body and reading it afterwards. A Failure sets that flag and prints in its destructor,
 * following the Trace chain outwards from gInnermost.
 */
#include "bare_test.h"

#include <cstdio>
#include <cstring>

namespace testing {

// Text past the buffer is cut off; a failure report never needs more.
Message& Message::operator<<(const char* text) {
    const std::size_t used = std::strlen(text_);
    // text_ starts zeroed and snprintf terminates what it writes, so used is at most 199 and the
    // size passed is at least 1.
    std::snprintf(text_ + used, sizeof text_ - used, "%s", text);
    return *this;
}

Message& Message::Append(long long value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", value);
    return *this << digits;
}

Message& Message::Append(unsigned long long value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", value);
    return *this << digits;
}

}  // namespace testing

namespace bare_test {

namespace {
TestCase* gFirst = nullptr;
TestCase* gLast = nullptr;
Trace* gInnermost = nullptr;
bool gFailed = false;
}  // namespace

// The first case goes into gFirst, later ones into the last case's next. Both pointers are
// constant-initialized, so they are ready for registrations from any source file.
Registrar::Registrar(TestCase* test) {
    (gLast != nullptr ? gLast->next : gFirst) = test;
    gLast = test;
}

Failure::~Failure() {
    gFailed = true;
    std::printf("%s:%d: Failure\n%s\n", file_, line_, what_.str());
    if (message_.str()[0] != '\0') {
        std::printf("%s\n", message_.str());
    }
    for (const Trace* t = gInnermost; t != nullptr; t = t->outer_) {
        std::printf("  trace %s:%d: %s\n", t->file_, t->line_, t->text_.str());
    }
}

void Trace::Push() {
    outer_ = gInnermost;
    gInnermost = this;
}

Trace::~Trace() {
    // Traces are scoped objects destroyed in reverse order, so this one is innermost here.
    gInnermost = outer_;
}

bool Holds(bool condition, const char* text, testing::Message* what) {
    if (!condition) {
        *what << "Expected true: " << text;
    }
    return condition;
}

int RunAll() {
    int passed = 0;
    int failed = 0;
    for (const TestCase* t = gFirst; t != nullptr; t = t->next) {
        std::printf("[ RUN      ] %s.%s\n", t->suite, t->name);
        gFailed = false;
        t->body();
        std::printf("[ %s ] %s.%s\n", gFailed ? " FAILED " : "      OK", t->suite, t->name);
        ++(gFailed ? failed : passed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed;
}

}  // namespace bare_test
