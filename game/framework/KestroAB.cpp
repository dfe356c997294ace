#include "game/framework/KestroAB.h"

namespace Kestro {

void KestroAB::Init() {}

void KestroAB::InitWithJson(const std::string& abJson, int userLevel) {
    (void)abJson;
    (void)userLevel;
}

const std::vector<KestroAB::Entry>& KestroAB::Defaults() {
    static const std::vector<Entry> defaults = {
        {"ad_freq", "interstitial_delay", 30},
        {"ad_freq", "after_rewarded_delay", 30},
        {"ad_freq", "first_session_delay", 30},
        {"ad_freq", "session_level", 0},
        {"ad_freq", "session_delay", 30},
        {"ad_freq", "game_count", 1000},
        {"sorting_type", "sort_with_type_check", true},
    };
    return defaults;
}

const KestroAB::Entry* KestroAB::Find(std::string_view key) {
    for (const Entry& entry : Defaults()) {
        if (entry.Key == key) {
            return &entry;
        }
    }
    return nullptr;
}

int KestroAB::GetInt(std::string_view key) const {
    const Entry* entry = Find(key);
    const int* value = entry ? std::get_if<int>(&entry->Default) : nullptr;
    return value ? *value : 0;
}

bool KestroAB::GetBool(std::string_view key) const {
    const Entry* entry = Find(key);
    const bool* value = entry ? std::get_if<bool>(&entry->Default) : nullptr;
    return value ? *value : false;
}

}  // namespace Kestro
