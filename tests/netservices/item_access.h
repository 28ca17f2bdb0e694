// A settings medium of one binary or string item in memory, for running a
// serializer directly.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"

namespace nettest {

struct ItemMedium {
    static inline std::vector<uint8_t> bytes;
    static inline std::string text;
    static inline size_t read_at = 0;
};

inline const serialize_access item_access = {
    [] { return ItemMedium::text.c_str(); },
    [](const char* t) {
        ItemMedium::text = t;
        return int(ItemMedium::text.size()) + 1;
    },
    [](void* buf, int n) {
        if (ItemMedium::read_at + size_t(n) > ItemMedium::bytes.size()) return -1;
        std::memcpy(buf, ItemMedium::bytes.data() + ItemMedium::read_at, size_t(n));
        ItemMedium::read_at += size_t(n);
        return n;
    },
    [](const void* buf, int n) {
        const auto* p = static_cast<const uint8_t*>(buf);
        ItemMedium::bytes.insert(ItemMedium::bytes.end(), p, p + n);
        return n;
    },
    nullptr, nullptr, nullptr, nullptr,
};

// The bytes one SAVE writes.
inline std::vector<uint8_t> save_item(int (*serializer)(int, const serialize_access*)) {
    ItemMedium::bytes.clear();
    serializer(SERIALIZE_OP_SAVE, &item_access);
    return ItemMedium::bytes;
}

// LOADs the bytes; the serializer's answer.
inline int load_item(int (*serializer)(int, const serialize_access*), const std::vector<uint8_t>& bytes) {
    ItemMedium::bytes = bytes;
    ItemMedium::read_at = 0;
    return serializer(SERIALIZE_OP_LOAD, &item_access);
}

}  // namespace nettest
