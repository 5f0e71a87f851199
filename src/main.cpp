// Merges two sorted lists of integers and reports each stage in Russian.

#include <iostream>
#include <list>
#include <string>

#include "compat/getch.h"
#include "oem_text.h"

int main()
{
    std::list<int> lst1;
    std::list<int> lst2;

    for (int i = 0; i < 20; i += 2)
        lst1.push_back(i);
    for (int i = 1; i < 19; i += 2)
        lst2.push_back(i);

    // The messages are in Windows-1251; a console shows CP866, so each one is
    // converted as it is written. Numbers and blanks are the same in both.

    // "Содержимое списка lst1: "
    std::cout << to_oem("\xD1\xEE\xE4\xE5\xF0\xE6\xE8\xEC\xEE\xE5 \xF1\xEF\xE8\xF1\xEA\xE0 lst1: ");
    for (int x : lst1)
        std::cout << x << " ";
    std::cout << std::endl << std::endl;

    // "Содержимое списка lst2: "
    std::cout << to_oem("\xD1\xEE\xE4\xE5\xF0\xE6\xE8\xEC\xEE\xE5 \xF1\xEF\xE8\xF1\xEA\xE0 lst2: ");
    for (int x : lst2)
        std::cout << x << " ";
    std::cout << std::endl << std::endl;

    // Moves every node of lst2 into its place in lst1; equal values keep
    // lst1's first.
    lst1.merge(lst2);

    // "Список lst2 теперь пуст.\n"
    if (lst2.empty())
        std::cout << to_oem(
            "\xD1\xEF\xE8\xF1\xEE\xEA lst2 \xF2\xE5\xEF\xE5\xF0\xFC \xEF\xF3\xF1\xF2.\n");

    // "Содержимое lst1 после объединения:\n"
    std::cout << to_oem("\xD1\xEE\xE4\xE5\xF0\xE6\xE8\xEC\xEE\xE5 lst1 \xEF\xEE\xF1\xEB\xE5 "
                        "\xEE\xE1\xFA\xE5\xE4\xE8\xED\xE5\xED\xE8\xFF:\n");
    for (int x : lst1)
        std::cout << x << " ";

    compat::_getch();

    // A report that did not reach its stream (closed, or a full device) is
    // a failure, not a success.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
