#pragma once
// The Settings overlay's body: the home page (search field and room list,
// or the search results) and the open room.

#include "ui/features/settings_screens/settings_host.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QStackedWidget;

namespace orvik::ui {

class SettingsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(SettingsHost &host, QWidget *parent = nullptr);

    // The home page with an empty search; with `focusRoom`, that room's row
    // is selected and focused (coming back from it).
    void showHome(const QString &focusRoom = QString());
    void showRoom(const QString &roomId);
    // Empty on the home page.
    const QString &currentRoom() const { return room_; }
    // The open room's widget, for tests.
    QWidget *roomWidget() const { return roomWidget_; }
    // Moves focus to the page's first control.
    void focusFirst();

Q_SIGNALS:
    void roomRequested(const QString &roomId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderHome();
    void renderResults();
    void retranslate();
    void activate(QListWidgetItem *item);

    SettingsHost &host_;
    QStackedWidget *pages_;
    QWidget *home_;
    QLineEdit *search_;
    QListWidget *roomList_;
    QListWidget *results_;
    QLabel *noMatch_;
    QScrollArea *roomArea_;
    QPointer<QWidget> roomWidget_;
    QString room_;
};

}  // namespace orvik::ui
