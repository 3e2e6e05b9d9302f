#include "runtime/QvRxIterator.h"

QV_DEFINE_RTTI_MEMBERS(QvRxIterator, QvRxObject, u"QvRxIterator")
QV_DEFINE_RTTI_MEMBERS(QvRxDictionaryIterator, QvRxIterator, u"QvRxDictionaryIterator")
