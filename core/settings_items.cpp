// The registry of settings items. The items themselves come with their
// features; until then the registry is empty.
#include "core/settings.h"

void settings_register_items() {}
