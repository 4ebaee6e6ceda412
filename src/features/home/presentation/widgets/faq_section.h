#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppText;
class IconView;
class NeoContainer;
class QVBoxLayout;
class RemoteConfigService;

// The home tab's short accordion of frequent questions. At most one entry is open. The answer
// on supported platforms leaves YouTube out while the remote hide-YouTube flag is on; the flag
// is taken when the section is made and read again once, then not followed.
class FaqSection : public QWidget {
    Q_OBJECT
public:
    // `flags` (the remote configuration) outlives the section.
    explicit FaqSection(RemoteConfigService& flags, std::optional<QString> subtitle = std::nullopt,
                        QWidget* parent = nullptr);

    std::optional<int> openEntry() const { return m_openEntry; }
    bool hideYoutube() const { return m_hideYoutube; }
    int entryCount() const { return int(m_entries.size()); }
    // The pressable card of an entry (tests press it).
    NeoContainer* entryCard(int index) const;
    QString question(int index) const;
    QString answer(int index) const;
    bool hasSubtitle() const { return m_subtitleText.has_value(); }

    // Opens the entry, or closes it when it is the open one.
    void toggleEntry(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Entry {
        NeoContainer* card = nullptr;
        AppText* question = nullptr;
        AppText* answer = nullptr;
        IconView* arrow = nullptr;
    };

    void retranslate();
    void applyOpenEntry();
    void setHideYoutube(bool hide);
    QCoro::Task<> syncHideYoutube();

    std::optional<QString> m_subtitleText;
    std::optional<int> m_openEntry;
    RemoteConfigService& m_flags;
    bool m_hideYoutube = false;
    AppText* m_title = nullptr;
    QList<Entry> m_entries;
};
