// The page's calls into permatool's core (page_api.cpp says what each takes and gives).
#pragma once

#include <cstddef>
#include <cstdint>

#include "permatool_core.h"

extern "C" {
// Size 0 still requests one byte, so an empty file gets a buffer that page_free takes.
std::uint8_t* page_alloc(std::size_t size);
void page_free(void* p);
// A double holds whole sizes beyond 32 bits exactly, up to 2^53; it must not be negative.
int page_holds_image(double size);
// Null or empty `words` gives one empty word, and a trailing line break adds another. The Result
// comes from new, so it goes to page_release, not page_free.
permatool::Result* page_run(const std::uint8_t* bytes, std::size_t size, const char* name,
                            const char* words);
permatool::Result* page_wrong_size(const char* name, double size);
int page_status(const permatool::Result* r);
// Points into the Result: read it before page_release and never pass it to page_free.
const char* page_out(const permatool::Result* r);
const char* page_err(const permatool::Result* r);
const std::uint8_t* page_file(const permatool::Result* r);
std::size_t page_file_size(const permatool::Result* r);
void page_release(permatool::Result* r);
char* page_view(const std::uint8_t* bytes, std::size_t size, const char* name, const char* units);
char* page_pilot_value(const char* name, const char* text, const char* units);
char* page_diff(const std::uint8_t* bytesA, std::size_t sizeA, const char* nameA,
                const std::uint8_t* bytesB, std::size_t sizeB, const char* nameB,
                const char* units);
char* page_download_name(const char* name, int year, int month, int day, int hour, int minute,
                         int second);
}
