// Stock brushes, system icons and cursors, and the module's icon resources.
#include "platform/host/core.h"
#include "platform/host/hostctl.h"
#include "platform/host/stock.h"

#include <cctype>
#include <map>
#include <string>

namespace host {
namespace {

struct StockBrush : Object {
    StockBrush(COLORREF c, bool h) : Object(Kind::Brush, true), color(c), hollow(h) {}
    COLORREF color;
    bool hollow;
};

// Icons and cursors from LoadIconA/LoadCursorA are shared: the program never frees them.
struct SharedHandle : Object {
    explicit SharedHandle(Kind k) : Object(k, true) {}
};

struct StockState {
    std::map<int, Object*> brushes;
    std::map<std::string, Object*> moduleIcons; // by upper-case resource name
    std::map<int, Object*> systemIcons;
    std::map<int, Object*> systemCursors;
    std::vector<std::string> iconResources; // upper case
};

StockState& St() {
    static auto* s = new StockState;
    return *s;
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

std::string ResourceLabel(LPCSTR name) {
    if (!name) return "0";
    if (IS_INTRESOURCE(name)) return "#" + std::to_string((unsigned)(uintptr_t)name);
    return std::string("\"") + name + "\"";
}

template <class Map, class Key> Object* Shared(Map& map, const Key& key, Kind kind) {
    auto it = map.find(key);
    if (it != map.end()) return it->second;
    Object* o = new SharedHandle(kind);
    map[key] = o;
    return o;
}

const bool registered = [] {
    OnReset([] {
        StockState& s = St();
        for (auto* m : {&s.brushes, &s.systemIcons, &s.systemCursors})
            for (auto& kv : *m)
                delete kv.second;
        for (auto& kv : s.moduleIcons)
            delete kv.second;
        s.brushes.clear();
        s.systemIcons.clear();
        s.systemCursors.clear();
        s.moduleIcons.clear();
        s.iconResources = {"TEST2"};
    });
    St().iconResources = {"TEST2"};
    return true;
}();

} // namespace

bool StockBrushColor(const void* object, COLORREF* color, bool* hollow) {
    auto* b = dynamic_cast<StockBrush*>(Find(object));
    if (!b) return false;
    if (color) *color = b->color;
    if (hollow) *hollow = b->hollow;
    return true;
}

void AddIconResource(const std::string& name) {
    St().iconResources.push_back(Upper(name));
}

} // namespace host

using namespace host;

HGDIOBJ WINAPI GetStockObject(int index) {
    Record("GetStockObject(%d)", index);
    long long r = 0;
    if (Failing("GetStockObject", &r)) return nullptr;
    static const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                      RGB(64, 64, 64),    RGB(0, 0, 0),       RGB(0, 0, 0)};
    if (index < 0 || index > 5)
        Fatal("GetStockObject(%d): only the stock brushes are modelled", index);
    auto& brushes = St().brushes;
    auto it = brushes.find(index);
    if (it == brushes.end())
        it = brushes.emplace(index, new StockBrush(colors[index], index == 5)).first;
    return it->second;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    Record("LoadIconA(%s, %s)", HandleName(instance).c_str(), ResourceLabel(name).c_str());
    long long r;
    if (Failing("LoadIconA", &r)) return nullptr;
    if (!name) return nullptr;
    if (!instance) { // system icons: IDI_APPLICATION .. IDI_SHIELD
        if (!IS_INTRESOURCE(name)) return nullptr;
        int id = (int)(uintptr_t)name;
        if (id < 32512 || id > 32518) return nullptr;
        return reinterpret_cast<HICON>(Shared(St().systemIcons, id, Kind::Icon));
    }
    if (instance != Instance()) return nullptr;
    std::string key = IS_INTRESOURCE(name) ? ResourceLabel(name) : Upper(name);
    for (auto& n : St().iconResources)
        if (n == key) return reinterpret_cast<HICON>(Shared(St().moduleIcons, key, Kind::Icon));
    return nullptr; // ERROR_RESOURCE_NAME_NOT_FOUND
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    Record("LoadCursorA(%s, %s)", HandleName(instance).c_str(), ResourceLabel(name).c_str());
    long long r;
    if (Failing("LoadCursorA", &r)) return nullptr;
    if (instance) Fatal("LoadCursorA: cursor resources of the module are not modelled");
    if (!name || !IS_INTRESOURCE(name)) return nullptr;
    int id = (int)(uintptr_t)name;
    bool known = (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651);
    if (!known) return nullptr;
    return reinterpret_cast<HCURSOR>(Shared(St().systemCursors, id, Kind::Cursor));
}
