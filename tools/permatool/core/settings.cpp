#include "settings.h"

namespace permatool {

const Setting kSettings[kSettingCount] = {
    {"table", "HypsoSel", "altitude table", "altitude table", "", CPerma::kHypsoSel, 0, 39,
     [](CPerma& p) { return p.ReadHypsoSel(); }, [](CPerma& p, int v) { p.WriteHypsoSel(v); }},
    {"sink", "SinkThresholdCm", "sink threshold (cm/s)", "sink threshold", "cm/s",
     CPerma::kSinkThresholdCm, 50, 250, [](CPerma& p) { return p.ReadSinkThresholdCm(); },
     [](CPerma& p, int v) { p.WriteSinkThresholdCm(v); }},
    {"window", "WindowSecs", "time window (s)", "time window", "s", CPerma::kWindowSecs, 1, 8,
     [](CPerma& p) { return p.ReadWindowSecs(); }, [](CPerma& p, int v) { p.WriteWindowSecs(v); }},
    {"record", "CurInx", "current record", "current flight log record", "", CPerma::kCurInx, 0, 49,
     [](CPerma& p) { return p.ReadCurInx(); }, [](CPerma& p, int v) { p.WriteCurInx(v); }},
    {"filter", "KLPFC", "low-pass filter constant", "low-pass filter constant", "", CPerma::kKLPFC,
     1, 16, [](CPerma& p) { return p.ReadKLPFC(); }, [](CPerma& p, int v) { p.WriteKLPFC(v); }},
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
    }
    return names;
}

std::string WithUnit(const Setting& setting, int value) {
    return std::to_string(value) + (*setting.unit != '\0' ? std::string(" ") + setting.unit : "");
}

std::string RangeText(const Setting& setting) {
    return std::to_string(setting.lo) + " to " + WithUnit(setting, setting.hi);
}

}  // namespace permatool
