#ifndef REPORT_TEXT_H
#define REPORT_TEXT_H

// The program's report as it reads, in UTF-8 (this file is UTF-8). The program
// writes the same text in CP866, with CR LF line ends on Windows.
const char report_text[] = "Содержимое списка lst1: 0 2 4 6 8 10 12 14 16 18 \n"
                           "\n"
                           "Содержимое списка lst2: 1 3 5 7 9 11 13 15 17 \n"
                           "\n"
                           "Список lst2 теперь пуст.\n"
                           "Содержимое lst1 после объединения:\n"
                           "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 ";

#endif
