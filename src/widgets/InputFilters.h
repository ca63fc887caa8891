#pragma once

class QLineEdit;

namespace shelvar {

// Boxes for numbers take only the keys that can make one: digits (quantities,
// counts) or digits and one point (prices, amounts). A refused key is said at
// the box, in a tip beside it, instead of being typed.
void allowDigitsOnly(QLineEdit* box);
void allowDecimalOnly(QLineEdit* box);

} // namespace shelvar
