#pragma once

namespace affinity {

// How a JSON text the module gives is laid out.
enum class JsonLayout {
  kOneLine,   // one line, without line ends
  kReadable,  // indented by 2, with every array of plain values on one line, so that a
              // person's thirteen scores or nine marks read as one row; no line end after the last
};

}  // namespace affinity
