/*
 * Builds the Add a Flight dialog in code, checks what was entered and stores it through the
 * session as one new flight. The constructor creates the controls, then the extra entries for the
 * gate rules, and finally fills the date and time lists. The lists show text but carry day and
 * minute numbers as item data, and validation and saving read those numbers. Save leads to
 * onSave(), which runs ValidateFlight(), then SaveFlight(), and accepts the dialog only when both
 * succeed. The saved day and id are kept for the caller to read after the dialog closes.
 */
#include "flights/frmflight.h"

#include "desktop/fonts.h"
#include "desktop/messageboxes.h"
#include "desktop/twips.h"
#include "gaterules/gaterules.h"
#include "session/plansession.h"
#include "texts/clocktext.h"
#include "texts/daynumbers.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTextDocument>

namespace {

// This prompt and the next double as markers: ValidateFlight() compares the list's current text
// with them to see whether a choice was made.
const QString kSelectDate = QStringLiteral("Please select date");
const QString kSelectTime = QStringLiteral("Select");
const QString kErrorTitle = QStringLiteral("Data Entry Error");
constexpr int kDays = 14;

// Takes its measures in twips: a left of 525 becomes 35 pixels and a width of 3645 becomes 243.
// The parent owns the new widget.
template <typename W>
W *placed(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    twips::place(widget, left, top, width, height);
    return widget;
}

// The given width and height are only a starting size; adjustSize() replaces them and the top left
// corner stays.
QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top, int width,
              int height)
{
    QLabel *l = placed<QLabel>(parent, name, left, top, width, height);
    l->setText(text);
    // The labels fit their captions, as the designed sizes do.
    l->adjustSize();
    return l;
}

} // namespace

frmFlight::frmFlight(int firstScheduleDate, PlanSession &session, MessageBoxes &messages,
                     QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("frmFlight"));
    setWindowTitle(QStringLiteral("Add a Flight"));
    setAccessibleName(windowTitle());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Set before any control exists: label() measures each caption in the font in force at that
    // moment.
    setFont(designFont(QStringLiteral("Verdana"), 8.25));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::Base));
    setPalette(background);
    // The designed 3195 twips, and a band below for the rules' entries.
    setFixedSize(twips::toPixels(5520), twips::toPixels(4170));

    // The order matters. The rule entries continue the tab order from m_save, and fillLists()
    // fills lists that must already exist.
    buildControls();
    buildRuleControls();
    fillLists(firstScheduleDate);
    m_flightDate->setFocus(Qt::OtherFocusReason);

    // It opens in the middle of the screen, not over the main window.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The size is already fixed, so the centre worked out here still holds when the dialog is
        // shown. The available geometry leaves out areas such as a task bar.
        QRect centred(QPoint(), size());
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }
}

void frmFlight::buildControls()
{
    m_flightDate = placed<QComboBox>(this, "cbFlightDate", 525, 240, 3645, 315);
    QPalette black = m_flightDate->palette();
    black.setColor(QPalette::Text, Qt::black);
    black.setColor(QPalette::ButtonText, Qt::black);
    m_flightDate->setPalette(black);

    m_description = placed<QLineEdit>(this, "txtDescription", 1050, 690, 1470, 285);
    // Ten characters is what FlightList::formatLine() shows, so a description entered here is not
    // cut in the list.
    m_description->setMaxLength(10);

    m_arrive = placed<QComboBox>(this, "cbArrive", 1305, 1125, 1290, 315);
    m_depart = placed<QComboBox>(this, "cbDepart", 4065, 1170, 1290, 315);

    m_notes = placed<QPlainTextEdit>(this, "txtNotes", 570, 1635, 4890, 975);
    m_notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Long lines wrap at the width, so nothing runs off to the side. Notes taller than the box
    // scroll with the cursor.
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the buttons; line breaks come from Enter.
    m_notes->setTabChangesFocus(true);

    m_cancel = placed<QPushButton>(this, "cmdCancel", 3150, 2685, 1065, 420);
    m_cancel->setText(QStringLiteral("&Cancel"));
    m_save = placed<QPushButton>(this, "cmdSave", 4380, 2700, 1065, 420);
    m_save->setText(QStringLiteral("&Save"));
    // Neither button answers Enter: a flight is saved only by its button.
    for (QPushButton *button : {m_cancel, m_save}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    label(this, "Label1", QStringLiteral("Description"), 45, 735, 960, 195);
    label(this, "Label2", QStringLiteral("Arrive at Gate"), 45, 1185, 1215, 195);
    label(this, "Label3", QStringLiteral("Depart Gate"), 2985, 1215, 1050, 195);
    label(this, "Label4", QStringLiteral("Notes"), 45, 1665, 480, 195);
    label(this, "Label5", QStringLiteral("Date"), 45, 300, 405, 195);

    // Reaches only the labels made so far; buildRuleControls() does the same for its own.
    for (QWidget *labelled : findChildren<QLabel *>())
        labelled->setFocusPolicy(Qt::NoFocus);
    // Each call puts the second widget right after the first, so the calls follow the chain from
    // the date to Save.
    setTabOrder(m_flightDate, m_description);
    setTabOrder(m_description, m_arrive);
    setTabOrder(m_arrive, m_depart);
    setTabOrder(m_depart, m_notes);
    setTabOrder(m_notes, m_cancel);
    setTabOrder(m_cancel, m_save);

    // Cancel rejects the dialog, and addFlight() then returns no id. Save does not accept
    // directly, so a refused entry leaves the dialog open.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &frmFlight::onSave);
}

void frmFlight::buildRuleControls()
{
    m_aircraft = placed<QLineEdit>(this, "txtAircraft", 1305, 3285, 1290, 285);
    m_aircraft->setMaxLength(10);
    m_aircraft->setAccessibleName(QStringLiteral("Aircraft type"));
    m_size = placed<QLineEdit>(this, "txtSize", 4065, 3285, 1290, 285);
    // Longer text than one letter can be typed; ValidateFlight() decides what counts as a size.
    m_size->setMaxLength(10);
    m_size->setAccessibleName(QStringLiteral("Size"));
    m_size->setToolTip(QStringLiteral("A code letter from A to F; left blank, the aircraft type's "
                                      "counts."));
    m_arrivalKind = placed<QComboBox>(this, "cbArrivalKind", 1305, 3705, 1290, 315);
    m_arrivalKind->setAccessibleName(QStringLiteral("Arrival kind"));
    m_departureKind = placed<QComboBox>(this, "cbDepartureKind", 4065, 3705, 1290, 315);
    m_departureKind->setAccessibleName(QStringLiteral("Departure kind"));
    for (QComboBox *kinds : {m_arrivalKind, m_departureKind}) {
        // The blank first entry carries an empty string, which SaveFlight() takes as no kind
        // given. For the others the letter in the item data is stored, not the text shown.
        kinds->addItem(QString(), QString());
        kinds->addItem(QStringLiteral("D (domestic)"), QStringLiteral("D"));
        kinds->addItem(QStringLiteral("I (international)"), QStringLiteral("I"));
    }

    // Paired by position with the entries below: label 0 belongs to entry 0, and so on. A new
    // entry must go into both lists at the same place.
    const QList<QLabel *> labels = {
        label(this, "lblAircraft", QStringLiteral("Aircraft type"), 45, 3330, 1215, 195),
        label(this, "lblSize", QStringLiteral("Size (A-F)"), 2985, 3330, 1050, 195),
        label(this, "lblArrivalKind", QStringLiteral("Arrival kind"), 45, 3765, 1215, 195),
        label(this, "lblDepartureKind", QStringLiteral("Departure kind"), 2985, 3765, 1050, 195)};
    const QList<QWidget *> entries = {m_aircraft, m_size, m_arrivalKind, m_departureKind};
    for (qsizetype i = 0; i < labels.size(); ++i) {
        labels.at(i)->setFocusPolicy(Qt::NoFocus);
        labels.at(i)->setBuddy(entries.at(i));
    }
    // After the designed order, which stays as it is.
    QWidget *previous = m_save;
    // The chain runs from Save through aircraft type, size and arrival kind to departure kind.
    for (QWidget *entry : entries) {
        setTabOrder(previous, entry);
        previous = entry;
    }
}

void frmFlight::fillLists(int firstScheduleDate)
{
    // The prompt has no day attached, so it must not reach SaveFlight(), where it would read as
    // day 0.
    m_flightDate->addItem(kSelectDate);
    for (int k = 0; k < kDays; ++k) {
        // With a first date of 100 the list offers days 100 to 113.
        const int day = firstScheduleDate + k;
        m_flightDate->addItem(daynumbers::dayText(day), day);
    }
    m_flightDate->setCurrentIndex(0);

    // 961 entries in each time list: build the model once and hand each
    // list its own copy in one go rather than item by item.
    for (QComboBox *times : {m_arrive, m_depart}) {
        // The list is the model's parent and deletes it. Each list needs items of its own, since
        // an item belongs to one model.
        auto *model = new QStandardItemModel(times);
        QList<QStandardItem *> items;
        // Both ends of the range count, and the prompt adds one: times 0 to 3 would need 3 - 0 + 2
        // = 5 entries.
        items.reserve(kLastTime - kFirstTime + 2);
        items.append(new QStandardItem(kSelectTime));
        for (int t = kFirstTime; t <= kLastTime; ++t) {
            auto *item = new QStandardItem(TimeListText(t));
            item->setData(t, Qt::UserRole);
            items.append(item);
        }
        model->appendColumn(items);
        times->setModel(model);
        times->setCurrentIndex(0);
    }
}

QString frmFlight::TimeListText(int minute)
{
    return clocktext::longText(minute);
}

// Stops at the first entry that fails, so the user gets one message at a time. Focus moves before
// the message is shown, so that the faulty field has it again once the box closes.
bool frmFlight::ValidateFlight()
{
    if (m_flightDate->currentText() == kSelectDate) {
        m_flightDate->setFocus(Qt::OtherFocusReason);
        showEntryError(QStringLiteral("Please select a flight date!"));
        return false;
    }
    // Blanks alone count as empty, but the trimming is only for this test: SaveFlight() stores the
    // text with any blanks around it.
    if (m_description->text().trimmed().isEmpty()) {
        m_description->setFocus(Qt::OtherFocusReason);
        showEntryError(QStringLiteral("Please enter a description!"));
        return false;
    }
    if (m_arrive->currentText() == kSelectTime) {
        m_arrive->setFocus(Qt::OtherFocusReason);
        showEntryError(QStringLiteral("Please select an Arrival time!"));
        return false;
    }
    if (m_depart->currentText() == kSelectTime) {
        m_depart->setFocus(Qt::OtherFocusReason);
        showEntryError(QStringLiteral("Please select a Departure time!"));
        return false;
    }
    const int arrival = m_arrive->currentData(Qt::UserRole).toInt();
    const int departure = m_depart->currentData(Qt::UserRole).toInt();
    // Both times belong to the same day, so a departure after midnight cannot be entered. The
    // departure goes back to its prompt, and a new choice is required before the next save.
    if (departure - arrival < kMinimumStay) {
        m_depart->setCurrentIndex(0);
        m_depart->setFocus(Qt::OtherFocusReason);
        showEntryError(QStringLiteral("Departure time cannot be equal to or before arrival time!"));
        return false;
    }
    // sizeOf() gives no value for text it does not accept.
    if (!gaterules::sizeOf(m_size->text())) {
        m_size->setFocus(Qt::OtherFocusReason);
        showEntryError(
            QStringLiteral("The size must be a code letter from A to F, or left blank."));
        return false;
    }
    return true;
}

// Relies on ValidateFlight() having passed. With a prompt still selected, the item data would be
// missing and toInt() would quietly give 0.
bool frmFlight::SaveFlight()
{
    Flight flight;
    flight.gateInDay = m_flightDate->currentData(Qt::UserRole).toInt();
    // The dialog asks for one date, so arrival and departure share it.
    flight.gateOutDay = flight.gateInDay;
    flight.gateInTime = m_arrive->currentData(Qt::UserRole).toInt();
    flight.gateOutTime = m_depart->currentData(Qt::UserRole).toInt();
    flight.description = m_description->text();
    flight.notes = notesAsTyped();
    // Each left blank is stored as none: the flight then fits every gate
    // on that count.
    const QString aircraft = m_aircraft->text().trimmed();
    if (!aircraft.isEmpty())
        flight.aircraft = aircraft;
    const QString size = gaterules::sizeOf(m_size->text()).value_or(QString());
    if (!size.isEmpty())
        flight.size = size;
    const QString arrivalKind = m_arrivalKind->currentData().toString();
    if (!arrivalKind.isEmpty())
        flight.arrivalKind = arrivalKind;
    const QString departureKind = m_departureKind->currentData().toString();
    if (!departureKind.isEmpty())
        flight.departureKind = departureKind;
    // One statement: the row is stored whole or not at all.
    const EditOutcome outcome = m_session.addFlight(flight);
    // The dialog stays open with its entries untouched, so the user can change them and save
    // again.
    if (!outcome.done()) {
        m_messages.show(this, outcome.reason);
        return false;
    }
    m_savedFlightId = outcome.newId;
    return true;
}

QString frmFlight::notesAsTyped() const
{
    // The document's plain text would turn non-breaking spaces into blanks;
    // keep every character and make each line break a plain "\n".
    QString text = m_notes->document()->toRawText();
    // Enter makes a paragraph separator in the document, so "a", Enter, "b" is stored as "a\nb".
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

void frmFlight::showEntryError(const QString &text)
{
    m_messages.show(this, text, kErrorTitle);
}

void frmFlight::onSave()
{
    if (!ValidateFlight())
        return;
    if (!SaveFlight())
        return;
    // Set only once the flight is stored; addFlight() compares it with the shown day to decide
    // whether to reload the list.
    m_savedDay = m_flightDate->currentData(Qt::UserRole).toInt();
    accept();
}

void frmFlight::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Escape and lose what was typed, so the key is swallowed here. Other
    // keys go on to QDialog, including Enter, which finds no default button to press.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
