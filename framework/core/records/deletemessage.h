// Frees a record that another thread made on the heap and posted, once it has been dispatched.
#pragma once

class QV_Message;

// Null is ignored.
void DeleteMessage(QV_Message* message);
