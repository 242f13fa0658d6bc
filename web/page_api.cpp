// What the page's script calls: a file's bytes and a command line in, permatool's reply out.
// Each call stands alone; the reply lives until the page frees it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "stand_in_core.h"

namespace {

// The command's words, one a line.
std::vector<std::string> Words(const char* lines) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = lines; *c != '\0'; ++c) {
        if (*c == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word += *c;
        }
    }
    words.push_back(word);
    return words;
}

}  // namespace

extern "C" {

std::uint8_t* page_alloc(std::size_t size) {
    return static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
}

void page_free(void* p) {
    std::free(p);
}

stand_in::Reply* page_call(const std::uint8_t* bytes, std::size_t size, const char* command) {
    return new stand_in::Reply(
        stand_in::Call(std::vector<std::uint8_t>(bytes, bytes + size), Words(command)));
}

int page_status(const stand_in::Reply* r) {
    return r->status;
}
const char* page_out(const stand_in::Reply* r) {
    return r->out.c_str();
}
const char* page_err(const stand_in::Reply* r) {
    return r->err.c_str();
}
const std::uint8_t* page_bytes(const stand_in::Reply* r) {
    return r->bytes.data();
}
std::size_t page_bytes_size(const stand_in::Reply* r) {
    return r->bytes.size();
}
void page_release(stand_in::Reply* r) {
    delete r;
}

}  // extern "C"
