#pragma once

class QHeaderView;

namespace kl {

// Keeps every column of a grid at least as wide as its caption, with room for
// the sort mark, whenever the captions or the columns change (a language
// switch, a list opened): wider columns keep their width, the last column of a
// stretching header is left to the header, and columns that share the width
// get the widest caption as their least width.
void keepCaptionsWhole(QHeaderView* header);

} // namespace kl
