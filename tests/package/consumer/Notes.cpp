// A library of the consumer's own, built on karometto's public headers only.
#include "datalist/DataList.h"
#include "infolist/DataFile.h"
#include "infolist/InfoList.h"

#include <string>

std::string Notes() {
  karometto::TInfoList list;
  list.SetBinaryOperation(true);
  list.Add("abc~00~", "a note");
  karometto::TDataList plain;
  plain.Add("x");
  return list.GetTextView(0) + "|" + list.GetBlock(0).Comment + "|" +
         std::to_string(plain.Count());
}
