#include "database/core/QvDbTransactionReactor.h"

QV_DEFINE_RTTI_MEMBERS(QvDbTransactionReactor, QvRxObject, u"QvDbTransactionReactor")
