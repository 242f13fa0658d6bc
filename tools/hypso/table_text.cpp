/*
 * Builds the whole table text in the caller's buffer. FormatTableText walks the tables and their
 * entries, handing fixed pieces and computed altitudes to one TextWriter, whose write position
 * moves on with each call, so call order is output order. Nothing checks for the buffer's end: a
 * piece added here must also be counted in kTableTextCapacity.
 */
#include "table_text.h"

#include <cstring>

namespace hypso {

namespace {

// Appends to a buffer that kTableTextCapacity makes large enough for everything written.
class TextWriter {
  public:
    TextWriter(LineEnd lineEnd, char* out) : crlf_(lineEnd == LineEnd::kCrLf), next_(out) {}

    void Text(const char* text) {
        for (; *text != '\0'; ++text) {
            if (*text == '\n' && crlf_) {
                *next_++ = '\r';
            }
            *next_++ = *text;
        }
    }

    // As "%d" prints it; the magnitude is taken unsigned so that INT_MIN has one too.
    void Decimal(int value) {
        char digits[kMaxDecimalBytes];
        char* first = digits + sizeof digits;
        unsigned magnitude =
            value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        // Digits come lowest first, so they fill the buffer backwards: -427 stores 7, 2, 4, then
        // the sign. Testing after the division lets 0 still print one digit.
        do {
            *--first = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) {
            *--first = '-';
        }
        const auto length = static_cast<std::size_t>(digits + sizeof digits - first);
        std::memcpy(next_, first, length);
        next_ += length;
    }

    char* next() const { return next_; }

  private:
    bool crlf_;
    char* next_;
};

}  // namespace

void FormatTableText(float t0K, LineEnd lineEnd, TableText* text) {
    TextWriter out(lineEnd, text->bytes);
    out.Text(kTableHeader);
    for (int i = 0; i < kNumTables; ++i) {
        const int pRefPa = PRefPa(i);
        out.Text(kBlockOpenStart);
        out.Decimal(i);
        out.Text(kBlockOpenMiddle);
        out.Decimal(pRefPa);
        out.Text(kBlockOpenEnd);
        for (int j = 0; j < kTableEntries; ++j) {
            out.Decimal(AltitudeCm(pRefPa, j, t0K));
            out.Text(kEntryEnd);
        }
        out.Text(kBlockClose);
    }
    out.Text(kArrayClose);
    // No terminating zero is written; size alone marks the end, added '\r' bytes included.
    text->size = static_cast<std::size_t>(out.next() - text->bytes);
}

}  // namespace hypso
