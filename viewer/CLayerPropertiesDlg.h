#pragma once
#include <QDialog>
#include <QStringList>

#include <functional>

class CPQDwgCtrl;
class CSortListCtrl;
class QvDbDatabase;

// Lists the drawing's layers (name, "ON" or "OFF", colour index) in table order; a click
// on a row switches its state in the list. Nothing changes in the drawing before OK,
// which collects the names of the rows that are on.
class CLayerPropertiesDlg : public QDialog
{
public:
  static constexpr int kDialogId = 102;
  static constexpr int kListId = 14042;
  static constexpr int kImageOn = 0;
  static constexpr int kImageOff = 1;

  explicit CLayerPropertiesDlg(QWidget* parent = nullptr);

  // Set by the caller before the dialog is shown.
  QvDbDatabase* database = nullptr;
  // After OK: the names of the rows that are on.
  QStringList onNames;

  CSortListCtrl& list() const { return *m_list; }
  // Switches the first selected row between "ON" and "OFF".
  void toggleSelectedRow();
  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void fillRows();

  CSortListCtrl* m_list;
  bool m_filled = false;
};

// Each live layer of the drawing in table order: its name, whether it is on and its
// colour index.
void visitLayers(QvDbDatabase& database,
                 const std::function<void(const QString& name, bool on, int colorIndex)>& visit);

// Runs the dialog on the control's drawing; after OK every layer is on exactly when its
// name equals, in any letter case, a name of a row left on. True after OK.
bool editLayers(CPQDwgCtrl& control, QWidget* parent);
