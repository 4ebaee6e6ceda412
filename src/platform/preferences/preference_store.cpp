/*
 * Typed getters over the virtual value(), plus a replaceable process-wide store. instance() builds
 * a SettingsPreferenceStore on first use unless setInstance has already installed another store.
 */
#include "platform/preferences/preference_store.h"

#include "platform/preferences/settings_preference_store.h"

namespace {
std::shared_ptr<PreferenceStore>& current() {
    // A function-local static, so the pointer is initialised on the first call, whichever function
    // makes it.
    static std::shared_ptr<PreferenceStore> store;
    return store;
}
}  // namespace

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    // INI files give back text; "true"/"false" and numbers both read as bools.
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1")) {
            return true;
        }
        if (text == QLatin1String("false") || text == QLatin1String("0")) {
            return false;
        }
        return std::nullopt;
    }
    // Other types read only where QVariant can convert them to bool; anything else reads as
    // missing.
    if (!v.canConvert<bool>()) {
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    // A plain string becomes a one-element list as it stands; it is not split.
    if (v.typeId() == QMetaType::QString) {
        return QStringList{v.toString()};
    }
    return v.toStringList();
}

PreferenceStore& PreferenceStore::instance() {
    auto& store = current();
    if (!store) {
        store = std::make_shared<SettingsPreferenceStore>();
    }
    return *store;
}

void PreferenceStore::setInstance(std::shared_ptr<PreferenceStore> store) {
    // Later instance() calls return this store; passing null makes the next instance() call build
    // a SettingsPreferenceStore again.
    current() = std::move(store);
}
