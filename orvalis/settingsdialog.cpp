/*
 * Builds a modal form whose widgets start from the view's present values and write each change
 * straight back, so closing the dialog neither applies nor undoes anything. Most rows connect a
 * widget's signal to a setter of the view, while the background and grid line colours go into the
 * shared settings object and are announced through the callback. Each widget gets its value before
 * its signal is connected, so filling the form calls no setter. The view and the settings are not
 * copied and must outlive the dialog.
 */
#include "settingsdialog.h"

#include "bardefinitions.h"
#include "orvalis.h"
#include "viewsettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
void showColour(QPushButton *button, const QColor &colour)
{
    button->setText(colour.name());
    // Lightness runs from 0 to 255 as the mean of the strongest and weakest channel: RGB(30, 90,
    // 160) gives 95 and so white text, RGB(222, 226, 232) gives 227 and so black.
    const QString text =
        colour.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black");
    button->setStyleSheet(
        QStringLiteral("background-color: %1; color: %2;").arg(colour.name(), text));
}
} // namespace

SettingsDialog::SettingsDialog(Orvalis *view, ViewSettings &settings, std::function<void()> changed)
    : QDialog(view)
    , m_view(view)
    , m_settings(settings)
    , m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("OrvalisSettings"));
    setWindowTitle(tr("Schedule Settings"));
    setAccessibleName(windowTitle());
    setModal(true);

    // The rows, top to bottom.
    auto *form = new QFormLayout;
    addTitleAndColourRows(form);
    addScaleRows(form);
    addDropRow(form);
    addFontRow(form);
    // A Close button has the reject role, so pressing it emits rejected().
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setLayout(form);
}

void SettingsDialog::addTitleAndColourRows(QFormLayout *form)
{
    auto *title = new QLineEdit(m_view->title());
    title->setObjectName(QStringLiteral("title"));
    connect(title, &QLineEdit::textChanged, m_view, &Orvalis::setTitle);
    form->addRow(tr("&Title:"), title);

    m_barColour = new QPushButton;
    m_barColour->setObjectName(QStringLiteral("barColour"));
    connect(m_barColour, &QPushButton::clicked, this, &SettingsDialog::chooseBarColour);
    // This styles m_barColour, so the button has to exist by now.
    showBarColour();
    form->addRow(tr("&Bar colour:"), m_barColour);
    form->addRow(tr("Bac&kground:"),
                 colourButton(QStringLiteral("backgroundColour"), &ViewSettings::background));
    form->addRow(tr("Gri&d lines:"),
                 colourButton(QStringLiteral("gridColour"), &ViewSettings::gridColour));
}

void SettingsDialog::addScaleRows(QFormLayout *form)
{
    Orvalis *view = m_view;
    auto *rowHeight = new QSpinBox;
    rowHeight->setObjectName(QStringLiteral("rowHeight"));
    rowHeight->setRange(Orvalis::MinRowHeight, Orvalis::MaxRowHeight);
    rowHeight->setSuffix(tr(" px"));
    rowHeight->setValue(view->ViewSettingC());
    connect(rowHeight, &QSpinBox::valueChanged, view, &Orvalis::setViewSettingC);
    form->addRow(tr("&Row height:"), rowHeight);

    auto *ticks = new QComboBox;
    ticks->setObjectName(QStringLiteral("ticksPerHour"));
    // The item shows the minutes between ticks but carries the ticks per hour as its data: 4 ticks
    // read as 15 minutes.
    for (const int t : Orvalis::TicksPerHourChoices)
        ticks->addItem(tr("%n minute(s)", nullptr, 60 / t), t);
    // findData() gives -1 for a value that is not among the choices. The first choice is then
    // shown, but the view keeps its own value because nothing is connected yet.
    ticks->setCurrentIndex(std::max(0, ticks->findData(view->ViewSettingB())));
    connect(ticks, &QComboBox::currentIndexChanged, this,
            [view, ticks](int) { view->setViewSettingB(ticks->currentData().toInt()); });
    form->addRow(tr("Ruler &ticks every:"), ticks);

    auto *zoom = new QSpinBox;
    zoom->setObjectName(QStringLiteral("zoom"));
    // The range has to come before the value: a spin box starts with 0 to 99 and clamps what it is
    // given, so a zoom of 100 would turn into 99.
    zoom->setRange(Orvalis::MinZoom, Orvalis::MaxZoom);
    zoom->setSingleStep(10);
    zoom->setSuffix(tr(" %"));
    zoom->setValue(view->ViewSettingD());
    connect(zoom, &QSpinBox::valueChanged, view, &Orvalis::setViewSettingD);
    form->addRow(tr("&Zoom:"), zoom);

    auto *snap = new QSpinBox;
    snap->setObjectName(QStringLiteral("snapMinutes"));
    snap->setRange(Orvalis::MinSnapMinutes, Orvalis::MaxSnapMinutes);
    snap->setSuffix(tr(" min"));
    snap->setValue(view->snapMinutes());
    connect(snap, &QSpinBox::valueChanged, view, &Orvalis::setSnapMinutes);
    form->addRow(tr("&Snap to:"), snap);

    auto *grid = new QCheckBox(tr("Show &grid lines"));
    grid->setObjectName(QStringLiteral("gridLines"));
    grid->setChecked(view->ViewFlagA());
    connect(grid, &QCheckBox::toggled, view, &Orvalis::setViewFlagA);
    form->addRow(QString(), grid);
}

void SettingsDialog::addDropRow(QFormLayout *form)
{
    auto *keepTimes = new QCheckBox(tr("Dro&ps keep the dragged item's own times"));
    keepTimes->setObjectName(QStringLiteral("dropKeepsOwnTimes"));
    keepTimes->setChecked(m_view->dropKeepsOwnTimes());
    connect(keepTimes, &QCheckBox::toggled, m_view, &Orvalis::setDropKeepsOwnTimes);
    form->addRow(QString(), keepTimes);
}

void SettingsDialog::addFontRow(QFormLayout *form)
{
    m_fontRole = new QComboBox;
    m_fontRole->setObjectName(QStringLiteral("fontRole"));
    const std::pair<Orvalis::FontRole, QString> roles[] = {
        {Orvalis::TitleFont, tr("Title")},
        {Orvalis::LabelFont, tr("Row labels")},
        {Orvalis::RulerFont, tr("Time ruler")},
        {Orvalis::CaptionFont, tr("Bar captions")},
        {Orvalis::HeadingFont, tr("Heading rows")},
        {Orvalis::FooterFont, tr("Printout footer")},
        {Orvalis::ColumnHeaderFont, tr("Column header")},
    };
    // The role travels as item data, and chooseFont() reads it back from there, so the order of
    // the list is free to change.
    for (const auto &[role, name] : roles)
        m_fontRole->addItem(name, role);
    auto *chooseFont = new QPushButton(tr("&Font..."));
    chooseFont->setObjectName(QStringLiteral("chooseFont"));
    connect(chooseFont, &QPushButton::clicked, this, &SettingsDialog::chooseFont);
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontRole, 1);
    fontRow->addWidget(chooseFont);
    form->addRow(tr("F&onts:"), fontRow);
}

// The pointer to member lets one function serve several colours. The button has no parent yet; it
// gets the dialog as its parent when the constructor installs the layout.
QPushButton *SettingsDialog::colourButton(const QString &name, QColor ViewSettings::*member)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    showColour(button, m_settings.*member);
    connect(button, &QPushButton::clicked, this, [this, button, member] {
        // The colour is read at the click, not when the button was made, so the picker opens on
        // the latest choice. Cancelling returns an invalid colour.
        const QColor chosen = QColorDialog::getColor(m_settings.*member, this, button->text());
        if (!chosen.isValid())
            return;
        m_settings.*member = chosen;
        showColour(button, chosen);
        // Called after the setting is written, so that the callback finds the new colour. It must
        // hold a function, as calling an empty one throws.
        m_changed();
    });
    return button;
}

void SettingsDialog::showBarColour()
{
    showColour(m_barColour, BarDefinitions::colour(quint32(m_view->ViewSettingA())));
}

void SettingsDialog::chooseBarColour()
{
    const QColor current = BarDefinitions::colour(quint32(m_view->ViewSettingA()));
    const QColor chosen = QColorDialog::getColor(current, this, tr("Bar colour"));
    if (!chosen.isValid())
        return;
    m_view->setViewSettingA(qint32(BarDefinitions::bgr(chosen)));
    // Reads the colour back from the view instead of using the chosen one, so the button shows
    // what the view now holds.
    showBarColour();
}

void SettingsDialog::chooseFont()
{
    const auto role = Orvalis::FontRole(m_fontRole->currentData().toInt());
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_view->roleFont(role), this, tr("Font"));
    // On cancel ok is false and the role keeps its font.
    if (ok)
        m_view->setRoleFont(role, font);
}
