#include "viewer/CLayerPropertiesDlg.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "viewer/CLayerComboBox.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/CQuovelApp.h"
#include "viewer/CSortListCtrl.h"
#include "viewer/QtStrings.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CLayerPropertiesDlg", text);
}

const QString kOn = QStringLiteral("ON");
const QString kOff = QStringLiteral("OFF");

constexpr int kStateColumn = 1;

} // namespace

CLayerPropertiesDlg::CLayerPropertiesDlg(QWidget* parent)
    : QDialog(parent)
    , m_list(new CSortListCtrl(kListId, this))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated(" 图层特性"));
  m_list->setImageList(
      {QIcon(QPixmap::fromImage(layerLampImage(true))), QIcon(QPixmap::fromImage(layerLampImage(false)))});
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setHeadings(QStringLiteral("%1,240;%2,100;%3,100")
                          .arg(translated("图层名字"), translated("图层状态"), translated("图层颜色")));
  m_list->loadState();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addWidget(buttons);
  resize(480, 360);

  connect(m_list, &QTreeWidget::itemClicked, this, [this] { toggleSelectedRow(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &CLayerPropertiesDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CLayerPropertiesDlg::reject);
}

void CLayerPropertiesDlg::showEvent(QShowEvent* event)
{
  if (!m_filled)
    fillRows();
  QDialog::showEvent(event);
}

void CLayerPropertiesDlg::fillRows()
{
  m_filled = true;
  m_list->deleteAllItems();
  if (!database)
    return;
  visitLayers(*database, [this](const QString& name, bool on, int colorIndex) {
    m_list->addItem(on ? kImageOn : kImageOff, {name, on ? kOn : kOff, QString::number(colorIndex)});
  });
}

void CLayerPropertiesDlg::toggleSelectedRow()
{
  const int row = m_list->firstSelectedRow();
  if (row < 0)
    return;
  const bool on = m_list->itemText(row, kStateColumn) == kOn;
  m_list->setItemText(row, kStateColumn, on ? kOff : kOn);
  m_list->setItemImage(row, on ? kImageOff : kImageOn);
}

void CLayerPropertiesDlg::accept()
{
  onNames.clear();
  for (int row = 0; row < m_list->rowCount(); ++row) {
    if (m_list->itemText(row, kStateColumn) == kOn)
      onNames.append(m_list->itemText(row, 0));
  }
  QDialog::accept();
}

void visitLayers(QvDbDatabase& database, const std::function<void(const QString&, bool, int)>& visit)
{
  const QvSmartPtr<QvDbSymbolTable> layers(database.layerTableId().openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : layers->recordIds()) {
    if (id.wasErased())
      continue;
    const QvSmartPtr<QvDbLayerTableRecord> layer(id.openObjectOrThrow(kForRead));
    visit(toQString(layer->getName()), !layer->isOff(), layer->colorIndex());
  }
}

bool editLayers(CPQDwgCtrl& control, QWidget* parent)
{
  CLayerPropertiesDlg dialog(parent);
  dialog.database = control.database();
  {
    const DialogOpenScope dialogOpen;
    if (dialog.exec() != QDialog::Accepted)
      return false;
  }
  for (int row = 0; row < dialog.list().rowCount(); ++row) {
    const QString name = dialog.list().itemText(row, 0);
    control.setLayerOnByName(name, dialog.onNames.contains(name, Qt::CaseInsensitive));
  }
  return true;
}
