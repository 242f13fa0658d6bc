#include "qnh.h"

#include "altitude.h"
#include "decimal.h"

namespace permatool {
namespace {

constexpr int kPaPerHpa = 100;
constexpr int kHalfStepPa = hypso::kPRefStepPa / 2;

}  // namespace

int LowestQnhPa() {
    return hypso::PRefPa(0) - kHalfStepPa;
}

int HighestQnhPa() {
    return hypso::PRefPa(hypso::kNumTables - 1) + kHalfStepPa;
}

int TableQnhPa(int table) {
    return hypso::PRefPa(table);
}

int NearestTable(long qnhPa) {
    // Steps above the first table, rounded half down: ceil((d - half) / step).
    const long past = qnhPa - hypso::kPRefFirstPa - kHalfStepPa;
    const long step = hypso::kPRefStepPa;
    const long table = past >= 0 ? (past + step - 1) / step : -(-past / step);
    return table < 0                    ? 0
           : table >= hypso::kNumTables ? hypso::kNumTables - 1
                                        : static_cast<int>(table);
}

bool ParseQnhPa(const std::string& text, long* qnhPa) {
    return ParseDecimal(text, kPaPerHpa, qnhPa);
}

std::string QnhText(long qnhPa) {
    return DecimalText(qnhPa, kPaPerHpa) + " hPa";
}

std::string QnhRangeText() {
    return DecimalText(LowestQnhPa(), kPaPerHpa) + " to " + QnhText(HighestQnhPa());
}

}  // namespace permatool
