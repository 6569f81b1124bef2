/*
 * Shows the unscheduled flights in a modal window and reports the choice through two handlers. The
 * lines are copied from the main list in the same order, so a row number here also names the line
 * there. Select runs the select handler with that row and the flight's id; Cancel and closing the
 * window run the cancel handler. In both cases the handler runs first and the dialog closes after
 * it.
 */
#include "schedule_edit/frmselectflight.h"

#include "desktop/fonts.h"
#include "desktop/twips.h"
#include "flights/flightlist.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

} // namespace

frmSelectFlight::frmSelectFlight(const FlightList &mainList, SelectHandler select,
                                 CancelHandler cancel, QWidget *owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , m_select(std::move(select))
    , m_cancel(std::move(cancel))
{
    setObjectName(QStringLiteral("frmSelectFlight"));
    setWindowTitle(QStringLiteral("Please select a flight"));
    setAccessibleName(windowTitle());
    setModal(true);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));
    setAutoFillBackground(true);
    // The background takes the palette's Base colour, which Qt also uses behind list entries, so
    // window and list match.
    QPalette white = palette();
    white.setColor(QPalette::Window, white.color(QPalette::Base));
    setPalette(white);
    buildControls();
    // Sizable, but the controls keep their designed places: no layout.
    resize(twips::toPixels(kDesignWidth), twips::toPixels(kDesignHeight));
    // Filling comes last because it needs the list and the Select button that buildControls
    // creates.
    Form_Load(mainList);
}

void frmSelectFlight::buildControls()
{
    // Created in tab order.
    m_listFlights = new QListWidget(this);
    m_listFlights->setObjectName(QStringLiteral("listFlights"));
    m_listFlights->setAccessibleName(QStringLiteral("Unscheduled flights"));
    m_listFlights->setFont(FlightList::listFont());
    m_listFlights->setSelectionMode(QAbstractItemView::SingleSelection);
    twips::place(m_listFlights, 0, 0, 3930, 7230);

    m_instructions =
        new QLabel(QStringLiteral("Using the up and down arrows or the mouse, please select "
                                  "a flight from the list and press the Select Button."),
                   this);
    m_instructions->setObjectName(QStringLiteral("Label1"));
    m_instructions->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_instructions->setWordWrap(true);
    m_instructions->setFont(designFont(QStringLiteral("Verdana"), 9, true));
    // Positions are in twips: the list ends at 3930, so a label starting at 3945 leaves a gap of
    // 15.
    twips::place(m_instructions, 3945, 705, 2445, 1125);

    m_cmdSelectFlight = new QPushButton(QStringLiteral("&Select"), this);
    m_cmdSelectFlight->setObjectName(QStringLiteral("cmdSelectFlight"));
    twips::place(m_cmdSelectFlight, 4335, 2280, 1605, 465);

    m_cmdCancelSelect = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancelSelect->setObjectName(QStringLiteral("cmdCancelSelect"));
    twips::place(m_cmdCancelSelect, 4320, 2820, 1605, 465);

    // QDialog would otherwise make an auto-default button the one that Enter presses.
    for (QPushButton *button : {m_cmdSelectFlight, m_cmdCancelSelect}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_cmdSelectFlight, &QPushButton::clicked, this,
            &frmSelectFlight::cmdSelectFlight_Click);
    connect(m_cmdCancelSelect, &QPushButton::clicked, this,
            &frmSelectFlight::cmdCancelSelect_Click);
}

void frmSelectFlight::Form_Load(const FlightList &mainList)
{
    // Line i here is line i of the main list for the picker's whole life.
    for (int i = 0; i < mainList.count(); ++i) {
        auto *item = new QListWidgetItem(mainList.lineText(i), m_listFlights);
        // The id travels with the item; a line without one carries 0.
        item->setData(Qt::UserRole, mainList.flightIdAt(i).value_or(0));
    }
    if (m_listFlights->count() > 0)
        m_listFlights->setCurrentRow(0);
    // With no flight to choose, only Cancel is left.
    m_cmdSelectFlight->setEnabled(m_listFlights->count() > 0);
}

void frmSelectFlight::cmdSelectFlight_Click()
{
    // A list can have a current row that is not selected, so both are checked below.
    const int index = m_listFlights->currentRow();
    const QListWidgetItem *item = m_listFlights->currentItem();
    // Nothing selected: the picker stays open for a choice or Cancel.
    if (index < 0 || !item || !item->isSelected())
        return;
    // The handler runs while the picker is still open, so BarDrawing still has its pending bar and
    // PickingFlight set when it places or removes that bar.
    if (m_select)
        m_select(index, item->data(Qt::UserRole).toInt());
    QDialog::accept();
}

void frmSelectFlight::cmdCancelSelect_Click()
{
    if (m_cancel)
        m_cancel();
    // The base version is named on purpose: this class's own reject() calls this method and would
    // recurse without end.
    QDialog::reject();
}

// QDialog calls this when the window is closed by its title bar; going through the Cancel path
// lets the handler remove the waiting bar.
void frmSelectFlight::reject()
{
    cmdCancelSelect_Click();
}

void frmSelectFlight::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show centres the window, so a later one leaves it where the user moved it.
    if (!m_centred) {
        m_centred = true;
        centreOverOwner();
    }
}

void frmSelectFlight::centreOverOwner()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    const QRect frame = frameGeometry();
    // move() places the frame's top-left corner: with the owner's centre at (800, 600) and a frame
    // of 400 by 500, it goes to (600, 350).
    move(owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
}

// Escape and Enter are swallowed when they reach the dialog; QDialog would reject on Escape,
// ending the pick and losing the drawn bar.
void frmSelectFlight::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
