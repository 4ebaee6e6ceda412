#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

// Lookup of services by type: lazy singletons (built on the first lookup, then shared)
// and factories (built on every lookup). Factories may look up other types.
class ServiceLocator {
public:
    template <class T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> factory) {
        Entry entry;
        entry.singleton = true;
        entry.factory = [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); };
        m_entries[std::type_index(typeid(T))] = std::move(entry);
    }

    template <class T>
    void registerFactory(std::function<std::shared_ptr<T>()> factory) {
        Entry entry;
        entry.factory = [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); };
        m_entries[std::type_index(typeid(T))] = std::move(entry);
    }

    template <class T>
    std::shared_ptr<T> get() {
        auto it = m_entries.find(std::type_index(typeid(T)));
        if (it == m_entries.end()) {
            throw std::logic_error(std::string("ServiceLocator: type not registered: ") + typeid(T).name());
        }
        Entry& entry = it->second;
        if (!entry.singleton) {
            return std::static_pointer_cast<T>(entry.factory());
        }
        if (!entry.instance) {
            auto factory = entry.factory;  // the factory may register or look up other types
            auto instance = factory();
            m_entries[std::type_index(typeid(T))].instance = std::move(instance);
        }
        return std::static_pointer_cast<T>(m_entries[std::type_index(typeid(T))].instance);
    }

    template <class T>
    bool isRegistered() const {
        return m_entries.contains(std::type_index(typeid(T)));
    }

    // Drops every registration and singleton (tests only).
    void reset() { m_entries.clear(); }

private:
    struct Entry {
        bool singleton = false;
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
    };
    std::unordered_map<std::type_index, Entry> m_entries;
};
