// A bare-metal test runner for the device build: TEST, EXPECT_EQ, EXPECT_TRUE, ASSERT_EQ,
// ASSERT_TRUE, SCOPED_TRACE and testing::Message, with GoogleTest's meaning, over printf.
#pragma once

#include <type_traits>

namespace testing {

// Text of a check or a trace, in a fixed buffer: the C library is all the runner needs.
class Message {
  public:
    Message& operator<<(const char* text);
    Message& operator<<(const Message& other) { return *this << other.str(); }
    template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
    Message& operator<<(T value) {
        if constexpr (std::is_signed_v<T>) {
            return Append(static_cast<long long>(value));
        } else {
            return Append(static_cast<unsigned long long>(value));
        }
    }
    const char* str() const { return text_; }

  private:
    Message& Append(long long value);
    Message& Append(unsigned long long value);
    char text_[200] = {};
};

}  // namespace testing

namespace bare_test {

struct TestCase {
    const char* suite;
    const char* name;
    void (*body)();
    TestCase* next;
};

// Adds a case to the list that RunAll runs, in the order of registration.
struct Registrar {
    explicit Registrar(TestCase* test);
};

// One failed check: printed, with the active traces, when the statement ends.
class Failure {
  public:
    Failure(const char* file, int line, const testing::Message& what)
        : file_(file), line_(line), what_(what) {}
    ~Failure();
    template <class T>
    Failure& operator<<(const T& value) {
        message_ << value;
        return *this;
    }

  private:
    const char* file_;
    int line_;
    testing::Message what_;
    testing::Message message_;
};

// Lets a fatal check end the test body with `return Fatal() = Failure(...) << ...;`.
struct Fatal {
    void operator=(const Failure&) {}
};

class Trace {
  public:
    template <class T>
    Trace(const char* file, int line, const T& what) : file_(file), line_(line) {
        text_ << what;
        Push();
    }
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

  private:
    void Push();
    friend class Failure;
    const char* file_;
    int line_;
    testing::Message text_;
    Trace* outer_ = nullptr;
};

template <class T>
void Show(testing::Message& m, const T& value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        m << value;
    } else {
        m << "(value)";
    }
}

template <class A, class B>
bool Equal(const A& a, const B& b, const char* aText, const char* bText, testing::Message* what) {
    if (a == b) {
        return true;
    }
    *what << "Expected equality of " << aText << " (";
    Show(*what, a);
    *what << ") and " << bText << " (";
    Show(*what, b);
    *what << ")";
    return false;
}

bool Holds(bool condition, const char* text, testing::Message* what);

// Runs every registered case; prints a closing "N passed, N failed" line.
int RunAll();

}  // namespace bare_test

#define BARE_TEST_CAT2(a, b) a##b
#define BARE_TEST_CAT(a, b) BARE_TEST_CAT2(a, b)

#define TEST(suite, name)                                                                    \
    static void suite##_##name##_Body();                                                     \
    static ::bare_test::TestCase suite##_##name##_Case{#suite, #name, suite##_##name##_Body, \
                                                       nullptr};                             \
    static const ::bare_test::Registrar suite##_##name##_Registrar{&suite##_##name##_Case};  \
    static void suite##_##name##_Body()

#define BARE_TEST_CHECK(ok, on_failure)        \
    if (::testing::Message bare_test_what; ok) \
        ;                                      \
    else                                       \
        on_failure ::bare_test::Failure(__FILE__, __LINE__, bare_test_what)

#define EXPECT_EQ(a, b) BARE_TEST_CHECK(::bare_test::Equal((a), (b), #a, #b, &bare_test_what), )
#define ASSERT_EQ(a, b)                                                    \
    BARE_TEST_CHECK(::bare_test::Equal((a), (b), #a, #b, &bare_test_what), \
                    return ::bare_test::Fatal() =)
#define EXPECT_TRUE(c) BARE_TEST_CHECK(::bare_test::Holds((c), #c, &bare_test_what), )
#define ASSERT_TRUE(c) \
    BARE_TEST_CHECK(::bare_test::Holds((c), #c, &bare_test_what), return ::bare_test::Fatal() =)

#define SCOPED_TRACE(what) \
    const ::bare_test::Trace BARE_TEST_CAT(bare_test_trace_, __LINE__)(__FILE__, __LINE__, (what))
