#include "settings.h"

#include "decimal.h"
#include "qnh.h"

namespace permatool {

const Setting kSettings[kSettingCount] = {
    {"table", "HypsoSel", "altitude table", "altitude table", "", CPerma::kHypsoSel, 0, 39, 20,
     "hPa", 0, [](CPerma& p) { return p.ReadHypsoSel(); },
     [](CPerma& p, int v) { p.WriteHypsoSel(v); }},
    {"sink", "SinkThresholdCm", "sink threshold (cm/s)", "sink threshold", "cm/s",
     CPerma::kSinkThresholdCm, 50, 250, 250, "m/s", 100,
     [](CPerma& p) { return p.ReadSinkThresholdCm(); },
     [](CPerma& p, int v) { p.WriteSinkThresholdCm(v); }},
    {"window", "WindowSecs", "time window (s)", "time window", "s", CPerma::kWindowSecs, 1, 8, 1,
     "s", 1, [](CPerma& p) { return p.ReadWindowSecs(); },
     [](CPerma& p, int v) { p.WriteWindowSecs(v); }},
    {"record", "CurInx", "current record", "current flight log record", "", CPerma::kCurInx, 0, 49,
     0, "", 1, [](CPerma& p) { return p.ReadCurInx(); },
     [](CPerma& p, int v) { p.WriteCurInx(v); }},
    {"filter", "KLPFC", "low-pass filter constant", "low-pass filter constant", "", CPerma::kKLPFC,
     1, 16, 8, "", 1, [](CPerma& p) { return p.ReadKLPFC(); },
     [](CPerma& p, int v) { p.WriteKLPFC(v); }},
};

const Setting* FindSetting(const std::string& name) {
    for (const Setting& s : kSettings) {
        if (name == s.name || name == s.field) {
            return &s;
        }
    }
    return nullptr;
}

std::string SettingNames() {
    std::string names;
    for (const Setting& s : kSettings) {
        names += (names.empty() ? "" : ", ") + std::string(s.name);
        if (&s == &kSettings[kTableSetting]) {
            names += std::string(", ") + kQnhName;
        }
    }
    return names;
}

std::string WithUnit(const Setting& setting, int value) {
    return std::to_string(value) + (*setting.unit != '\0' ? std::string(" ") + setting.unit : "");
}

std::string RangeText(const Setting& setting) {
    return std::to_string(setting.lo) + " to " + WithUnit(setting, setting.hi);
}

std::string PilotText(const Setting& setting, int value) {
    if (setting.pilotScale == 0) {
        return QnhText(TableQnhPa(value));
    }
    return DecimalText(value, setting.pilotScale) +
           (*setting.pilotUnit != '\0' ? std::string(" ") + setting.pilotUnit : "");
}

std::string PilotRangeText(const Setting& setting) {
    const std::string lo = PilotText(setting, setting.lo);
    // The unit once, after the upper end.
    const std::size_t blank = lo.find(' ');
    return lo.substr(0, blank) + " to " + PilotText(setting, setting.hi);
}

}  // namespace permatool
