#pragma once
// Key → text stores of the user interface. Storage never fails an
// operation: a read that cannot be served gives nothing, a write that
// cannot be made is dropped, and the caller carries on with its defaults.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvik::ui {

class Storage {
public:
    virtual ~Storage() = default;

    // The stored text, or nothing when the key is absent or unreadable.
    virtual std::optional<QString> getItem(const QString &key) const = 0;
    virtual void setItem(const QString &key, const QString &value) = 0;
    virtual void removeItem(const QString &key) = 0;
    virtual QStringList keys() const = 0;
};

// A store held in memory only.
class MemoryStorage : public Storage {
public:
    std::optional<QString> getItem(const QString &key) const override;
    void setItem(const QString &key, const QString &value) override;
    void removeItem(const QString &key) override;
    QStringList keys() const override;

private:
    QHash<QString, QString> items_;
};

// The session store: lives as long as the process, so it survives a rebuild
// of the main window but not a restart. User-interface thread only.
Storage &sessionStorage();

}  // namespace orvik::ui
