// What the page's script calls: a file's bytes and a command line in, permatool's reply out,
// through permatool's core. Each call stands alone; replies live until the page frees them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "json_text.h"
#include "permatool_core.h"
#include "permatool_views.h"

namespace {

// The command's words, one a line.
std::vector<std::string> Words(const char* lines) {
    std::vector<std::string> words(1);
    for (const char* c = lines; *c != '\0'; ++c) {
        if (*c == '\n') {
            words.emplace_back();
        } else {
            words.back() += *c;
        }
    }
    return words;
}

permatool::Bytes BytesOf(const std::uint8_t* bytes, std::size_t size) {
    return permatool::Bytes(bytes, bytes + size);
}

// A copy the page frees with page_free.
char* Handed(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string SettingJson(const permatool::SettingView& s) {
    json::Object o;
    o.Text("name", s.name).Text("label", s.label).Number("stored", s.stored);
    o.Number("value", s.value).Number("factory", s.factory).Flag("changed", s.changed);
    o.Text("pilotUnit", s.pilotUnit).Text("valueText", s.valueText);
    o.Text("rangeText", s.rangeText).Text("factoryText", s.factoryText);
    return o.Done();
}

std::string RecordJson(const permatool::RecordView& r) {
    json::Object o;
    using namespace perma_layout;
    o.Number("index", r.index).Flag("inUse", r.inUse);
    o.Number("launch", r.fields[kFieldLaunchAltM]).Number("max", r.fields[kFieldMaxAltM]);
    o.Number("lz", r.fields[kFieldLZAltM]).Number("climb", r.fields[kFieldMaxCRCm]);
    o.Number("sink", r.fields[kFieldMaxSRCm]);
    return o.Done();
}

std::string ViewJson(const permatool::ImageView& v) {
    json::Object o;
    o.Number("status", v.status).Text("err", v.err);
    if (v.status != permatool::kDone) {
        return o.Done();
    }
    json::Object checksum;
    checksum.Flag("bad", v.checksum.bad).Text("text", v.checksum.text);
    checksum.Text("fixKeeps", v.checksum.fixKeeps).Text("resetErases", v.checksum.resetErases);
    o.Raw("checksum", checksum.Done());
    std::vector<std::string> settings;
    for (const permatool::SettingView& s : v.settings) {
        settings.push_back(SettingJson(s));
    }
    o.Raw("settings", json::Array(settings));
    json::Object table;
    table.Number("index", v.table.index).Number("qnhCentiHpa", v.table.qnhCentiHpa);
    table.Text("qnhText", v.table.qnhText).Text("shiftText", v.table.shiftText);
    table.Text("rangeText", v.table.rangeText);
    o.Raw("table", table.Done());
    std::vector<std::string> records;
    for (const permatool::RecordView& r : v.records) {
        records.push_back(RecordJson(r));
    }
    o.Raw("records", json::Array(records)).Number("resetErases", v.resetErases);
    return o.Done();
}

}  // namespace

extern "C" {

std::uint8_t* page_alloc(std::size_t size) {
    return static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
}

void page_free(void* p) {
    std::free(p);
}

// Whether the page should read a file this long at all; for any other it asks
// page_wrong_size, so a huge file is never read.
int page_holds_image(double size) {
    return permatool::HoldsImage(static_cast<std::uint64_t>(size));
}

permatool::Result* page_call(const std::uint8_t* bytes, std::size_t size, const char* command) {
    return new permatool::Result(permatool::Run(Words(command), BytesOf(bytes, size)));
}

permatool::Result* page_wrong_size(const char* name, double size) {
    return new permatool::Result(permatool::WrongSize(name, static_cast<std::uint64_t>(size)));
}

int page_status(const permatool::Result* r) {
    return r->status;
}
const char* page_out(const permatool::Result* r) {
    return r->out.c_str();
}
const char* page_err(const permatool::Result* r) {
    return r->err.c_str();
}
const std::uint8_t* page_file(const permatool::Result* r) {
    return r->file.data();
}
std::size_t page_file_size(const permatool::Result* r) {
    return r->file.size();
}
void page_release(permatool::Result* r) {
    delete r;
}

// The form's and the chart's view of the file, as JSON.
char* page_view(const std::uint8_t* bytes, std::size_t size, const char* name) {
    return Handed(ViewJson(permatool::View(name, BytesOf(bytes, size))));
}

// {"ok":..,"assignment":..,"error":..} for a value typed in the pilot's unit.
char* page_pilot_value(const char* name, const char* text) {
    const permatool::PilotValue value = permatool::FromPilotUnits(name, text);
    json::Object o;
    o.Flag("ok", value.ok).Text("assignment", value.assignment).Text("error", value.error);
    return Handed(o.Done());
}

}  // extern "C"
