// ListAlgorithms.h: the algorithms that TDataList and TInfoList share, written once.
//
// Each works on a list through its own (overridable) operations, so a descendant's
// overrides see every step. A list type L provides Count(), InsertData(), Delete(),
// Exchange(), Move(), AddData(), DoChange(), DoChanged(), the fields FNotifyEnabled and
// FMoving, and a free function ListBlock(L&, Index) that gives block Index as the list
// hands it out (GetData, or GetBlock with the comment). TListAlgorithms is a friend of
// both lists.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "datalist/ByteClasses.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

namespace karometto {

struct TListAlgorithms {
  // A compound operation: DoChange; close the gate; Work; open the gate (also when Work
  // raises, and whatever it was before); DoChanged only when Work succeeded.
  template <class L, class F>
  static auto Compound(L& List, F Work) {
    List.DoChange();
    List.FNotifyEnabled = false;
    struct TReopen {
      L& List;
      ~TReopen() { List.FNotifyEnabled = true; }
    };
    auto result = [&] {
      TReopen reopen{List};
      return Work();
    }();
    List.DoChanged();
    return result;
  }

  // Like Compound, but the gate is closed only if it was open, and restored afterwards.
  template <class L, class F>
  static auto Restoring(L& List, F Work) {
    const bool remembered = List.FNotifyEnabled;
    List.DoChange();
    if (remembered) List.FNotifyEnabled = false;
    struct TRestore {
      L& List;
      bool Value;
      ~TRestore() { List.FNotifyEnabled = Value; }
    };
    auto result = [&] {
      TRestore restore{List, remembered};
      return Work();
    }();
    List.DoChanged();
    return result;
  }

  // Of each group of equal blocks the first stays; the others go, in one pair of events.
  template <class L>
  static int32_t RemoveDuplicates(L& List) {
    if (List.Count() < 2) return 0;
    return Restoring(List, [&] {
      int32_t removed = 0;
      for (int32_t i = 0; i < List.Count() - 1; ++i)
        for (int32_t j = List.Count() - 1; j > i; --j)
          if (List.Store.Equal(i, j)) {
            List.Delete(j);
            ++removed;
          }
      return removed;
    });
  }

  template <class L>
  static int32_t RemoveEmpty(L& List) {
    if (List.Count() == 0) return 0;
    return Restoring(List, [&] {
      int32_t removed = 0;
      for (int32_t i = List.Count() - 1; i >= 0; --i)
        if (List.Store.BlockSize(i) == 0) {
          List.Delete(i);
          ++removed;
        }
      return removed;
    });
  }

  // Move is an insert of the block (never refused as a duplicate) and a delete.
  template <class L>
  static void Move(L& List, int32_t From, int32_t To) {
    if (From == To) return;
    auto block = ListBlock(List, From);
    struct TMoving {
      L& List;
      explicit TMoving(L& l) : List(l) { List.FMoving = true; }
      ~TMoving() { List.FMoving = false; }
    };
    if (To > From) {
      {
        TMoving moving(List);
        List.InsertData(To + 1, block);
      }
      List.Delete(From);
    } else {
      {
        TMoving moving(List);
        List.InsertData(To, block);
      }
      List.Delete(From + 1);
    }
  }

  template <class L>
  static void Exchange(L& List, int32_t A, int32_t B) {
    if (A == B) return;
    List.Move(A, B);
    if (A < B - 1)
      List.Move(B - 1, A);
    else if (A > B + 1)
      List.Move(B + 1, A);
  }

  template <class L>
  static int32_t SortCompare(L& List, int32_t I, int32_t P, bool Ascending) {
    const int32_t order = L::CompareData(ListBlock(List, I), ListBlock(List, P));
    return Ascending ? order : -order;
  }

  // A partition sort that exchanges real blocks through the list's own Exchange and keeps
  // track of the pivot block by its index as it moves.
  template <class L>
  static void QuickSort(L& List, int32_t Low, int32_t High, bool Ascending) {
    int32_t l = Low;
    int32_t i;
    do {
      i = l;
      int32_t j = High;
      int32_t p = static_cast<int32_t>((int64_t{l} + High) / 2);
      do {
        while (List.SortCompare(i, p, Ascending) < 0) ++i;
        while (List.SortCompare(j, p, Ascending) > 0) --j;
        if (i <= j) {
          List.Exchange(i, j);
          if (p == i)
            p = j;
          else if (p == j)
            p = i;
          ++i;
          --j;
        }
      } while (i <= j);
      if (l < j) List.QuickSort(l, j, Ascending);
      l = i;
    } while (i < High);
  }

  template <class L>
  static void Sort(L& List, bool Ascending) {
    Compound(List, [&] {
      if (List.Count() > 1) List.QuickSort(0, List.Count() - 1, Ascending);
      return 0;
    });
  }

  template <class L>
  static int32_t AddList(L& List, L& Other) {
    return Compound(List, [&] {
      const int32_t before = List.Count();
      const int32_t n = Other.Count();
      for (int32_t i = 0; i < n; ++i) List.AddData(ListBlock(Other, i));
      return List.Count() - before;
    });
  }

  template <class L>
  static int32_t RemoveList(L& List, L& Other) {
    return Compound(List, [&] {
      const int32_t before = List.Count();
      const int32_t n = Other.Count();
      for (int32_t i = 0; i < n; ++i) {
        int32_t j = 0;
        while (j < List.Count()) {
          if (L::CompareData(ListBlock(List, j), ListBlock(Other, i)) == 0)
            List.Delete(j);
          else
            ++j;
        }
        if (List.Count() == 0) break;
      }
      return before - List.Count();
    });
  }

  // Replaces the list by the whole stream cut into blocks; AddChunk(k, Data, Size) adds
  // block k. A cut never separates CR from what follows it, nor a lead byte (by the
  // system rule) from its second byte: the block then takes one more byte.
  template <class L, class F>
  static void Import(L& List, TStream* Stream, int32_t Count, int32_t Length, F AddChunk) {
    if (Count < -1 || Count > 1024) return;
    if (Length < 1024 || Length > 262144 || Length % 1024 != 0) return;
    Stream->SetPosition(0);
    const int64_t total = Stream->Size();
    if (Count == 0 && total > INT32_MAX) RaiseCapacityError(0, total);
    List.Clear();
    if (total == 0) return;
    const int64_t chunk = Count == 0 ? total : Length;
    const int64_t needed = (total + chunk - 1) / chunk;
    const int64_t blocks = Count <= 0 ? needed : std::min<int64_t>(Count, needed);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(chunk) + 4]);
    for (int64_t k = 0; k < blocks; ++k) {
      std::memset(buffer.get(), 0, static_cast<size_t>(chunk) + 4);
      int64_t got = Stream->Read(buffer.get(), chunk);
      if (k < blocks - 1 && got > 0) {
        const uint8_t last = buffer[got - 1];
        const auto position = static_cast<int32_t>(got - 1);
        if (last == '\r' || SystemByteType(buffer.get(), position) == kLeadByte)
          got += Stream->Read(buffer.get() + got, 1);
      }
      AddChunk(k, buffer.get(), static_cast<int32_t>(got));
    }
  }
};

}  // namespace karometto
