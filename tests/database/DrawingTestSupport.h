#pragma once
#include "database/host/QvDbHostAppServices.h"
#include "SymbolTableTestSupport.h"

// Runs each test with the database module started and host services that make databases.
class DrawingTest : public SymbolTableTest
{
protected:
  // A new drawing of the measurement system made by the host services, recording undo.
  QvSmartPtr<QvDbDatabase> newDrawing(int measurement = 0);

  QvSmartPtr<QvDbHostAppServices> m_host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
};

// Each test with a new imperial drawing of its own.
class NewDrawingTest : public DrawingTest
{
protected:
  void SetUp() override
  {
    DrawingTest::SetUp();
    m_drawing = newDrawing();
  }
  void TearDown() override
  {
    m_drawing = nullptr;
    DrawingTest::TearDown();
  }

  QvSmartPtr<QvDbDatabase> m_drawing;
};
