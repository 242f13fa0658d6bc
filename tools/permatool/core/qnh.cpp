/*
 * Turns a typed sea-level pressure into the number of an altitude table, and pressures and their
 * range back into text. ParseQnh makes an exact fraction of Pa without checking its range;
 * QnhInRange does that, and NearestTable rounds the fraction to a table. The comparing and
 * rounding here stay in integers, so a tie between two tables is decided exactly.
 */
#include "qnh.h"

#include "altitude.h"
#include "decimal.h"

namespace permatool {
namespace {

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
    return NearestTable(Exact{qnhPa, 1});
}

int NearestTable(const Exact& pa) {
    // Steps above the first table, rounded half down: ceil((d - half) / step).
    const long long past = pa.numerator - (hypso::kPRefFirstPa + kHalfStepPa) * pa.denominator;
    const long long step = hypso::kPRefStepPa * pa.denominator;
    // At 101350 Pa, midway between tables 20 and 21, past is 1000 and (1000 + 49) / 50 gives 20;
    // one Pa more gives 21. Division truncates towards zero, which already is the ceiling for a
    // negative past.
    const long long table = past >= 0 ? (past + step - 1) / step : -(-past / step);
    // Needed even inside the range: the lowest QNH, 100300 Pa, is a tie that rounds down to -1.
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

bool QnhInRange(const Exact& pa) {
    return pa.numerator >= LowestQnhPa() * pa.denominator &&
           pa.numerator <= HighestQnhPa() * pa.denominator;
}

bool ParseQnh(const std::string& text, Units units, Exact* pa, std::string* shown) {
    long scaled = 0;
    if (!ParseDecimal(text, kPaPerHpa, &scaled)) {
        return false;
    }
    // Two decimals of hPa are Pa; of inHg, hundredths.
    *pa = PressurePaFromTyped({scaled, kPaPerHpa}, units);
    *shown = DecimalText(scaled, kPaPerHpa) + " " + PressureUnit(units);
    return true;
}

std::string QnhRangeText(Units units) {
    if (units != Units::kImperial) {
        return DecimalText(LowestQnhPa(), kPaPerHpa) + " to " + QnhText(HighestQnhPa());
    }
    // Hundredths of inHg within the range: the lowest rounded up, the highest down.
    const long long lo = 1LL * LowestQnhPa() * kPaPerHpa * kMilliPaPerPa;
    const long long hi = 1LL * HighestQnhPa() * kPaPerHpa * kMilliPaPerPa;
    const long loShown = static_cast<long>((lo + kMilliPaPerInHg - 1) / kMilliPaPerInHg);
    const long hiShown = static_cast<long>(hi / kMilliPaPerInHg);
    return DecimalText(loShown, kPaPerHpa) + " to " + DecimalText(hiShown, kPaPerHpa) + " " +
           PressureUnit(units);
}

}  // namespace permatool
